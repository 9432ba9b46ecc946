// Libraries opened on first use: a function is found, and a missing library or function is an error that
// names it instead of a crash.
#include "platform/shared_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nb {
namespace {

TEST(SharedLibraryTest, FindsAFunctionOfALibraryOpenedOnFirstUse) {
    SharedLibrary m("libm.so.6");
    auto cosine = reinterpret_cast<double (*)(double)>(m.Symbol("cos"));
    ASSERT_NE(cosine, nullptr) << m.error();
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(m.error(), "");
}

TEST(SharedLibraryTest, AMissingLibraryOrFunctionIsAnErrorThatNamesIt) {
    struct Case {
        const char* soname;
        const char* function;
        const char* named;
    };
    const Case cases[] = {
        {"libnightbeam-nonexistent.so.1", "f", "cannot load libnightbeam-nonexistent.so.1"},
        {"libm.so.6", "nightbeam_no_such_function", "libm.so.6 has no nightbeam_no_such_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soname);
        SharedLibrary library(c.soname);
        EXPECT_EQ(library.Symbol(c.function), nullptr);
        EXPECT_NE(library.error().find(c.named), std::string::npos) << library.error();
        // Asking again gives the same answer (the library is not reopened).
        EXPECT_EQ(library.Symbol(c.function), nullptr);
    }
}

}  // namespace
}  // namespace nb
