// The single-instance access: creation on demand, placed instances, duplicates, quitting and the test reset.
#include <gtest/gtest.h>

#include <string>

#include "platform/singleton.h"
#include "support/world.h"

namespace nb {
namespace {

// Checks how Instance() finds, creates, refuses and forgets the one object of a class. Two
// component classes differ in their policy alone: Created may be built on demand, NotCreated has
// to be placed in the world. Tests place zero, one or two objects, call Instance() and compare the
// returned pointer, the object count and the log. The found instance and the quit flag belong to
// the process and not to a world, so the last test clears them with statics::ResetAll().
class Created : public Singleton<Created, SingletoPolicyCreate> {};
class NotCreated : public Singleton<NotCreated, SingleTonPolicyDoNotCreate> {};

class SingletonWorld : public test::World {
public:
    // Runs for each world, so the global registry can be given the same two names many times in
    // one process.
    SingletonWorld() {
        ComponentRegistry::Global().Register<Created>("Created");
        ComponentRegistry::Global().Register<NotCreated>("NotCreated");
    }
    // Counts entries of all levels; an unchanged count shows that a repeated call was silent.
    std::size_t Lines() { return log().entries().size(); }
};

TEST(SingletonTest, CreatePolicyMakesOnePersistingObjectAndReusesIt) {
    SingletonWorld world;
    std::size_t objects = world.engine.AllObjects().size();
    Created* first = Created::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "(singleton) Created");
    ASSERT_NE(first->gameObject().scene(), nullptr);
    EXPECT_EQ(first->gameObject().scene()->name(), "DontDestroyOnLoad");
    // Exactly one object more: the holder of the new component, with no helper objects beside it.
    EXPECT_EQ(world.engine.AllObjects().size(), objects + 1);
    EXPECT_TRUE(
        world.log().Has(LogLevel::Info,
                        "[Singleton] An instance of Created is needed in the scene, so '(singleton) Created' "
                        "was created with DontDestroyOnLoad."));
    EXPECT_TRUE(first->isSingletonInitialized());

    // The creation message is already counted here, so the second call must add nothing to it.
    std::size_t lines = world.Lines();
    EXPECT_EQ(Created::Instance(), first);
    EXPECT_EQ(world.Lines(), lines);
    EXPECT_EQ(world.engine.AllObjects().size(), objects + 1);
}

TEST(SingletonTest, DoNotCreatePolicyWithNothingPlacedGivesNoneSilently) {
    SingletonWorld world;
    std::size_t objects = world.engine.AllObjects().size();
    EXPECT_EQ(NotCreated::Instance(), nullptr);
    EXPECT_EQ(world.Lines(), 0u);
    EXPECT_EQ(world.engine.AllObjects().size(), objects);
}

// The cases that behave the same under both policies.
template <class T>
class SingletonBothPolicies : public ::testing::Test {
protected:
    SingletonWorld world;
};
using Policies = ::testing::Types<Created, NotCreated>;
// Runs the tests below once per policy, with TypeParam as the singleton class.
TYPED_TEST_SUITE(SingletonBothPolicies, Policies);

TYPED_TEST(SingletonBothPolicies, APlacedInstanceIsFoundAndReportedOnce) {
    // The base class depends on TypeParam, so its member is reached through this->, and the
    // template keyword tells the compiler that Add takes a type argument.
    auto* placed = this->world.template Add<TypeParam>("Placed");
    EXPECT_EQ(TypeParam::Instance(), placed);
    EXPECT_TRUE(
        this->world.log().Has(LogLevel::Warning, "[Singleton] Using instance already created: Placed"));
    std::size_t lines = this->world.Lines();
    EXPECT_EQ(TypeParam::Instance(), placed);
    EXPECT_EQ(this->world.Lines(), lines);
}

TYPED_TEST(SingletonBothPolicies, TwoPlacedInstancesLogTheErrorAndCreateNothing) {
    auto* a = this->world.template Add<TypeParam>("A");
    auto* b = this->world.template Add<TypeParam>("B");
    std::size_t objects = this->world.engine.AllObjects().size();
    TypeParam* got = TypeParam::Instance();
    // Either object is accepted; which of the two is returned is not part of the contract.
    EXPECT_TRUE(got == a || got == b);
    EXPECT_TRUE(
        this->world.log().Has(LogLevel::Error,
                              "[Singleton] Something went really wrong  - there should never be more than 1 "
                              "singleton! Reopenning the scene might fix it."));
    // The error takes the place of the usual notice about a placed instance.
    EXPECT_EQ(this->world.log().Count(LogLevel::Warning, "Using instance already created"), 0u);
    EXPECT_EQ(this->world.engine.AllObjects().size(), objects);
}

TYPED_TEST(SingletonBothPolicies, AfterAnInstanceIsDestroyedEveryCallWarnsAndGivesNone) {
    auto* placed = this->world.template Add<TypeParam>("Placed");
    // The instance is fetched before it is destroyed, so the class has handed out the object whose
    // end sets the quit flag.
    ASSERT_EQ(TypeParam::Instance(), placed);
    EXPECT_FALSE(TypeParam::IsQuiting());
    this->world.engine.Destroy(&placed->gameObject());
    // Destroy takes effect with the frame, so the flag is checked after one has run.
    this->world.Frame();
    EXPECT_TRUE(TypeParam::IsQuiting());
    const std::string name = std::is_same_v<TypeParam, Created> ? "Created" : "NotCreated";
    const std::string warning =
        "[Singleton] Instance '" + name +
        "' already destroyed on application quit. Won't create again - returning null.";
    // A live instance makes no difference once the flag is set; both calls still give null, and
    // each logs its own warning.
    this->world.template Add<TypeParam>("Another");
    for (int call = 0; call < 2; ++call) EXPECT_EQ(TypeParam::Instance(), nullptr);
    EXPECT_EQ(this->world.log().Count(LogLevel::Warning, warning), 2u);
}

TEST(SingletonTest, ResettingTheProcessStateForgetsTheInstanceAndTheQuitFlag) {
    SingletonWorld world;
    // A Ref turns false when its object is destroyed, so it can be tested below, where a raw
    // pointer would dangle.
    Ref<Created> first = Created::Instance();
    world.engine.Destroy(&first->gameObject());
    world.Frame();
    ASSERT_TRUE(Created::IsQuiting());

    // Clears the flag along with the instance; otherwise Instance() would go on returning null.
    statics::ResetAll();
    EXPECT_FALSE(Created::IsQuiting());
    Created* second = Created::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(first);
    EXPECT_EQ(second->gameObject().name(), "(singleton) Created");
}

}  // namespace
}  // namespace nb
