// Content written to break the readers: numbers past every range, nesting deep enough to exhaust the
// stack, text that is not UTF-8. Each must end as an error naming the file and member path, never a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "support/world.h"

namespace nb {
namespace {

struct Numbers {
    int Small = 1;
    int64_t Wide = 2;
    uint32_t Unsigned = 3;
    float Ratio = 4;
    double Exact = 5;
    Vector3 Where;
    std::vector<int> list;
    static void Fields(FieldTable<Numbers>& f) {
        f.Add("Small", &Numbers::Small)
            .Add("Wide", &Numbers::Wide)
            .Add("Unsigned", &Numbers::Unsigned)
            .Add("Ratio", &Numbers::Ratio)
            .Add("Exact", &Numbers::Exact)
            .Add("Where", &Numbers::Where)
            .Add("list", &Numbers::list);
    }
};

std::string FirstError(std::string_view json) {
    Numbers n;
    std::vector<std::string> errors;
    if (ReadRecord(json, n, "n.json", &errors)) return "";
    return errors.empty() ? "(no error text)" : errors[0];
}

TEST(HostileNumbers, ValuesOutsideAFieldsRangeAreErrorsNamingFileAndMember) {
    struct Case {
        const char* json;
        const char* error;
    };
    const Case cases[] = {
        // Past the double range: the JSON library refuses them while parsing.
        {R"({"Exact": 1e999})", "n.json: Exact: number out of range"},
        {R"({"list": [1, -1e999]})", "n.json: list[1]: number out of range"},
        {R"({"Where": {"x": 0, "y": 2e400}})", "n.json: Where.y: number out of range"},
        // Unsigned and huge integers must not wrap to negative values.
        {R"({"Small": 18446744073709551615})", "n.json: Small: integer out of range: 18446744073709551615"},
        {R"({"Wide": 18446744073709551615})", "n.json: Wide: integer out of range"},
        {R"({"Wide": 9223372036854775808})", "n.json: Wide: integer out of range"},
        {R"({"Small": 2147483648})", "n.json: Small: integer out of range"},
        {R"({"Small": -2147483649})", "n.json: Small: integer out of range"},
        {R"({"Unsigned": -1})", "n.json: Unsigned: integer out of range"},
        {R"({"Unsigned": 4294967296})", "n.json: Unsigned: integer out of range"},
        {R"({"list": [0, 18446744073709551615]})", "n.json: list[1]: integer out of range"},
        // Whole numbers written as floats: 2^63 is one past the int64 range.
        {R"({"Wide": 9223372036854775808.0})", "n.json: Wide: integer out of range"},
        {R"({"Small": 1e300})", "n.json: Small: integer out of range"},
        // A finite double too large for a float field.
        {R"({"Ratio": 1e300})", "n.json: Ratio: number out of range for a float"},
        {R"({"Where": [0, 0, -1e39]})", "n.json: Where[2]: number out of range for a float"},
    };
    for (const Case& c : cases) {
        const std::string error = FirstError(c.json);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << "\n  gave: " << error;
    }
}

TEST(HostileNumbers, TheLimitsThemselvesStillRead) {
    Numbers n;
    std::vector<std::string> errors;
    ASSERT_TRUE(ReadRecord(R"({"Small": -2147483648, "Wide": 9223372036854775807, "Unsigned": 4294967295,
                               "Ratio": 3.4e38, "Exact": 1e308, "list": [2147483647, 3.0]})",
                           n, "n.json", &errors))
        << errors.front();
    EXPECT_EQ(n.Small, INT32_MIN);
    EXPECT_EQ(n.Wide, INT64_MAX);
    EXPECT_EQ(n.Unsigned, UINT32_MAX);
    EXPECT_EQ(n.list, (std::vector<int>{INT32_MAX, 3}));
}

// A copy (a template made into an object) writes the fields into a tree and reads them back: a positive
// number there must read into an unsigned field as it does from a file.
class UnsignedHolder : public Component {
public:
    uint32_t Unsigned = 3;
    static void Fields(FieldTable<UnsignedHolder>& f) { f.Add("Unsigned", &UnsignedHolder::Unsigned); }
};

TEST(HostileNumbers, AnUnsignedFieldKeepsItsValueThroughACopy) {
    test::World world;
    ComponentRegistry::Global().Register<UnsignedHolder>("UnsignedHolder");
    auto* original = world.Add<UnsignedHolder>("Original");
    original->Unsigned = 4000000000u;
    GameObject* copy = world.engine.Instantiate(&original->gameObject());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetComponent<UnsignedHolder>()->Unsigned, 4000000000u);
    EXPECT_FALSE(world.Logged(LogLevel::Error, "out of range"));
}

// The engine's own readers (scene files, templates, data assets) go through the same reader, so one case
// each is enough to show that the error reaches the log instead of ending the process.
TEST(HostileNumbers, ScenesAndAssetsLogTheNumberInsteadOfTerminating) {
    test::World world;
    world.engine.RegisterSceneSource("Far", R"({"objects": [{"name": "A", "position": [0, 1e999, 0]}]})");
    EXPECT_FALSE(world.engine.LoadScene("Far"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "scene 'Far': objects[0].position[1]: number out of range"));

    world.engine.resources().AddSource("Huge", R"({"Small": 18446744073709551615})");
    EXPECT_TRUE(world.engine.resources().Load<Numbers>("Huge"));  // loaded, the bad member kept its default
    EXPECT_TRUE(world.Logged(LogLevel::Error, "Small: integer out of range"));
}

// ---------------------------------------------------------------------------------------------------------
// Nesting

std::string NestedArrays(int depth) {
    return "{\"list\": " + std::string(static_cast<std::size_t>(depth), '[') + std::string(depth, ']') + "}";
}

// `depth` objects, each the only child of the one before; `inner` goes into the innermost "children".
std::string NestedObject(int depth, const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += R"({"name": "n)" + std::to_string(i) + R"(", "children": [)";
    text += inner;
    for (int i = 0; i < depth; ++i) text += "]}";
    return text;
}
std::string NestedScene(int depth, const std::string& inner = "") {
    return R"({"objects": [)" + NestedObject(depth, inner) + "]}";
}

int HierarchyDepth(GameObject* root) {
    int depth = 0;
    for (Transform* t = &root->transform(); t; t = t->childCount() > 0 ? t->GetChild(0) : nullptr) ++depth;
    return depth;
}

TEST(HostileNesting, DeeplyNestedJsonIsRefusedWithAClearError) {
    for (int depth : {5000, 200000}) {
        const std::string error = FirstError(NestedArrays(depth));
        EXPECT_NE(error.find("n.json: list"), std::string::npos) << error;
        EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
    }
    EXPECT_EQ(FirstError(NestedArrays(2)), "n.json: list[0]: expected an integer, found an array");
}

TEST(HostileNesting, AHierarchyTooDeepStopsAtTheLimitAndSaysWhere) {
    test::World world;
    world.engine.RegisterSceneSource("Abyss", NestedScene(100000));
    EXPECT_FALSE(world.engine.LoadScene("Abyss"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "nested deeper than"));

    // Within the document limit, but deeper than objects may be: the objects down to the limit load.
    world.log().Clear();
    world.engine.RegisterSceneSource("Deep", NestedScene(150));
    ASSERT_TRUE(world.engine.LoadScene("Deep"));
    GameObject* root = world.engine.Find("n0");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(HierarchyDepth(root), kMaxObjectDepth);
    EXPECT_EQ(world.log().Count(LogLevel::Error, "objects nested deeper than"), 1u);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "scene 'Deep': objects[0].children[0].children[0]"));
}

TEST(HostileNesting, TemplatesInsideTemplatesCountTowardsTheSameLimit) {
    test::World world;
    // A chain of templates, each holding the next: deep enough to exhaust the stack when unbounded.
    const int chain = 5000;
    for (int i = 0; i < chain; ++i) {
        std::string text = R"({"name": "t)" + std::to_string(i) + R"(")";
        if (i + 1 < chain)
            text += R"(, "children": [{"template": "Chain/)" + std::to_string(i + 1) + R"("}])";
        world.engine.resources().AddSource("Chain/" + std::to_string(i), text + "}");
    }
    GameObject* head = world.engine.resources().LoadTemplate("Chain/0");
    ASSERT_NE(head, nullptr);
    EXPECT_LE(HierarchyDepth(head), kMaxObjectDepth);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "objects nested deeper than"));

    // A shallow template placed deep in a scene: the copy would pass the limit, so it is refused.
    world.log().Clear();
    world.engine.resources().AddSource("Tall", NestedObject(40));
    const std::string scene = NestedScene(kMaxObjectDepth - 10, R"({"template": "Tall"})");
    world.engine.RegisterSceneSource("Stack", scene);
    ASSERT_TRUE(world.engine.LoadScene("Stack"));
    EXPECT_LE(HierarchyDepth(world.engine.Find("n0")), kMaxObjectDepth);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "objects nested deeper than"));
}

// ---------------------------------------------------------------------------------------------------------
// Text

TEST(HostileText, WritingInvalidUtf8ReplacesTheBadBytes) {
    struct Named {
        std::string name;
        static void Fields(FieldTable<Named>& f) { f.Add("name", &Named::name); }
    };
    Named n;
    n.name = std::string("ok \xFF\xC3 end", 9);
    const std::string json = WriteRecord(n);
    EXPECT_EQ(json, "{\"name\":\"ok \xEF\xBF\xBD\xEF\xBF\xBD end\"}");
    Named back;
    EXPECT_TRUE(ReadRecord(json, back, "named.json"));
}

}  // namespace
}  // namespace nb
