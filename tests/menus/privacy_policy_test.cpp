// The terms' privacy policy link: which page it opens, what the opener refuses, and that the terms stay.
#include <gtest/gtest.h>

#include "menu_world.h"

namespace nb {
namespace {

using test::MenuWorld;

TEST(PrivacyPolicyTest, TheLinkOpensTheStoredPageOrTheDefaultAndLeavesTheTermsOpen) {
    struct Case {
        const char* stored;  // "PrivacyUrl" in the stored settings; nullptr: none
        const char* opened;  // nullptr: nothing is opened
    };
    const Case cases[] = {
        {nullptr, "https://nightbeam.example.org/privacy"},  // the scene's default
        {"", "https://nightbeam.example.org/privacy"},
        {"http://games.example.com/nightbeam/privacy", "http://games.example.com/nightbeam/privacy"},
        {"javascript:alert(1)", nullptr},  // refused by the opener, with the reason in the log
        {"file:///etc/passwd", nullptr},
        {"https:///no-host", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "none");
        MenuWorld w;
        if (c.stored) w.settings().SetString("PrivacyUrl", c.stored);
        w.engine.LoadScene("Boot");
        w.loader = w.engine.FindObjectOfType<SceneLoader>();
        ASSERT_TRUE(w.FramesUntil([&] { return MenuWorld::Shown(w.loader->Terms); }, 2000));
        ASSERT_TRUE(w.Tap("PrivacyPolicy"));
        EXPECT_EQ(w.opened, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
        EXPECT_EQ(w.Logged(LogLevel::Error, "refused to open"), c.opened == nullptr);
        // Reading the policy accepts nothing: the terms still wait for their own button.
        w.Frames(10);
        EXPECT_TRUE(MenuWorld::Shown(w.loader->Terms));
        EXPECT_FALSE(w.settings().HasKey("TermsOfUse"));
    }
}

}  // namespace
}  // namespace nb
