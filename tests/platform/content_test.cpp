// Content as data: records and data assets, scene files with references, templates, and scene loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources.h"
#include "support/world.h"

namespace nb {

// These tests feed JSON text to the record reader, the scene loader and the template loader, and
// check the objects that come out or the exact errors logged. A type describes itself through a
// static Fields function that ties JSON keys to members; plain records go through ReadRecord and
// WriteRecord, while components are created by their registered type name. Scene and template
// sources must be registered with the engine before they are loaded by name. References written as
// paths are then turned into pointers to the created objects, and several tests advance the engine
// by a frame to see delayed work finish.
enum class Kind { hold_out, kill_enemies };
// The names follow the order of the enumerators, because JSON may give either form: "hold_out" is
// value 0 and the number 1 reads as kill_enemies.
NB_ENUM_NAMES(Kind, "hold_out", "kill_enemies");

namespace {

// The initial values double as the expected result for keys missing from the JSON. The member
// order matters too, since one test fills a Step with a braced list in this order.
struct Step {
    int Length = 3;
    float Radius = 6;
    Kind type = Kind::kill_enemies;
    std::vector<std::string> enemies;
    // Each entry ties a JSON key to a member. A key without an entry is reported as an unknown
    // member, so a new member needs a line here to be readable.
    static void Fields(FieldTable<Step>& f) {
        f.Add("Length", &Step::Length)
            .Add("Radius", &Step::Radius)
            .Add("type", &Step::type)
            .Add("enemies", &Step::enemies);
    }
};

struct Plan {
    std::string Name;
    std::vector<Step> Steps;
    // The fixed size is a limit for the JSON as well: a list of five numbers is an error. The
    // braces make the elements start at zero.
    std::array<int, 4> powers{};
    Vector3 Where;
    static void Fields(FieldTable<Plan>& f) {
        f.Add("Name", &Plan::Name)
            .Add("Steps", &Plan::Steps)
            .Add("powers", &Plan::powers)
            .Add("Where", &Plan::Where);
    }
};

// A component with a value, a reference to another object's component and one to an object.
class Holder : public Component {
public:
    int Count = 0;
    float Speed = 1;
    // In JSON this is a path such as "B/Inner#Holder", where the part after "#" names the
    // component. It can be left out, as in "../../A", and the Holder on that object is then used.
    Ref<Holder> other;
    Ref<GameObject> marker;
    std::vector<Ref<Transform>> points;
    // Holds a template by name; the test of a template that contains itself relies on it.
    Prefab spawn;
    static void Fields(FieldTable<Holder>& f) {
        f.Add("Count", &Holder::Count)
            .Add("Speed", &Holder::Speed)
            .Add("other", &Holder::other)
            .Add("marker", &Holder::marker)
            .Add("points", &Holder::points)
            .Add("spawn", &Holder::spawn);
    }
};

// Counts Awake calls and sees the other objects of the same load from its Awake.
class Probe : public Component {
public:
    // Stays false unless Awake finds a Holder, so a true value after loading shows that components
    // were already findable when Awake ran.
    bool sawHolder = false;
    void Awake() override { sawHolder = engine().FindObjectOfType<Holder>() != nullptr; }
};

class ContentTest : public ::testing::Test {
protected:
    test::World world;
    // The registry is global and this runs before each test, so the same two names are registered
    // repeatedly. The strings are the ones the JSON uses under "type".
    void SetUp() override {
        ComponentRegistry::Global().Register<Holder>("Holder");
        ComponentRegistry::Global().Register<Probe>("Probe");
    }
    // Copies the error texts in log order and leaves out other levels, so a test can compare the
    // complete sequence.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& e : world.log().entries())
            if (e.level == LogLevel::Error) out.push_back(e.text);
        return out;
    }
};

TEST_F(ContentTest, RecordsReadNestedListsEnumsAndVectors) {
    // The JSON leaves gaps on purpose: the second step has no Length and must keep 3, and "Where"
    // has no y, which must stay 0. The enum is given once by name and once by number.
    Plan p;
    std::vector<std::string> errors;
    ASSERT_TRUE(
        ReadRecord(R"({"Name": "w", "Steps": [{"Length": 5, "type": "hold_out", "enemies": ["a", "b"]},
                                                   {"Radius": 7.5, "type": 1}],
                               "powers": [0, 2, 0, 1], "Where": {"x": 1, "z": 3}})",
                   p, "plan.json", &errors));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(p.Steps.size(), 2u);
    EXPECT_EQ(p.Steps[0].Length, 5);
    EXPECT_EQ(p.Steps[0].type, Kind::hold_out);
    EXPECT_EQ(p.Steps[0].enemies, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p.Steps[1].Length, 3);  // absent members keep their defaults
    EXPECT_FLOAT_EQ(p.Steps[1].Radius, 7.5f);
    EXPECT_EQ(p.Steps[1].type, Kind::kill_enemies);
    EXPECT_EQ(p.powers, (std::array<int, 4>{0, 2, 0, 1}));
    EXPECT_EQ(p.Where, Vector3(1, 0, 3));
}

TEST_F(ContentTest, RecordErrorsNameTheFileAndTheMemberPath) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Paths use dots for members and brackets for list positions, so "Steps[1].Length" is the
    // Length of the second step. 1e12 is a whole number but does not fit a 32-bit int, hence a
    // range error and not a type error.
    const Case cases[] = {
        {R"({"Steps": [{}, {"Length": "five"}]})",
         "plan.json: Steps[1].Length: expected an integer, found a string"},
        {R"({"Steps": [{"type": "sideways"}]})", "plan.json: Steps[0].type: unknown value 'sideways'"},
        {R"({"Stepz": []})", "plan.json: Stepz: unknown member"},
        {R"({"powers": [1, 2, 3, 4, 5]})", "plan.json: powers: expected at most 4 elements"},
        {R"({"Where": [1, 2]})", "plan.json: Where: expected a 3-vector as 3 numbers"},
        {R"({"Steps": [{"Length": 1e12}]})", "plan.json: Steps[0].Length: integer out of range"},
        {R"({"Name": "x",)", "plan.json: not well-formed JSON"},
    };
    for (const Case& c : cases) {
        // A new Plan and error list for each row keep the leftovers of one failed read out of the
        // next.
        Plan p;
        std::vector<std::string> errors;
        EXPECT_FALSE(ReadRecord(c.json, p, "plan.json", &errors)) << c.json;
        // This has to be a fatal check, since the next line reads errors[0].
        ASSERT_FALSE(errors.empty()) << c.json;
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    }
}

TEST_F(ContentTest, CurvesReadAsTimeOrderedKeysAndInterpolate) {
    struct HasCurve {
        Curve c;
        static void Fields(FieldTable<HasCurve>& f) { f.Add("c", &HasCurve::c); }
    };
    HasCurve h;
    // A key can be written as a [time, value] pair or as an object with named members, and one
    // list may mix both.
    ASSERT_TRUE(
        ReadRecord(R"({"c": [[0.2, 3.264], [0.45, 7.6], {"time": 1, "value": 80}]})", h, "curve.json"));
    struct Case {
        float t, v;
    };
    // 0.325 lies halfway between 0.2 and 0.45, so the value is (3.264 + 7.6) / 2 = 5.432. Times
    // outside the keys take the nearest end value: 0 gives 3.264 and 2 gives 80.
    for (Case c : {Case{0, 3.264f}, Case{0.2f, 3.264f}, Case{0.325f, 5.432f}, Case{1, 80}, Case{2, 80}})
        EXPECT_NEAR(h.c.Evaluate(c.t), c.v, 1e-3) << c.t;
    std::vector<std::string> errors;
    // The second key, at 0.5, comes after one at 1, and the error names that later key, c[1].
    EXPECT_FALSE(ReadRecord(R"({"c": [[1, 0], [0.5, 1]]})", h, "curve.json", &errors));
    EXPECT_NE(errors.at(0).find("curve.json: c[1]: keys must be in time order"), std::string::npos)
        << errors[0];
}

TEST_F(ContentTest, RecordsWriteAndReadBack) {
    Plan p;
    // The quotes inside the name check that writing escapes them, as the text could not be parsed
    // again otherwise.
    p.Name = "night \"one\"";
    p.Steps.push_back({4, 0.1f, Kind::hold_out, {"walker"}});
    p.powers = {1, 0, 0, 3};
    p.Where = {0.5f, -2, 1e-3f};
    std::string json = WriteRecord(p);
    EXPECT_NE(json.find("\"hold_out\""), std::string::npos);
    // Widened to double, 0.1f is about 0.100000001490116, so printing it that way would fail this
    // search. The comma makes sure the number ends there.
    EXPECT_NE(json.find("0.1,"), std::string::npos);  // floats keep their short form
    Plan q;
    ASSERT_TRUE(ReadRecord(json, q, "round trip"));
    EXPECT_EQ(q.Name, p.Name);
    // The comparison is exact on purpose: the short form must still read back as the same float.
    EXPECT_EQ(q.Steps[0].Radius, 0.1f);
    EXPECT_EQ(q.Steps[0].type, Kind::hold_out);
    EXPECT_EQ(q.powers, p.powers);
    EXPECT_TRUE(q.Where.ExactlyEqual(p.Where));
}

TEST_F(ContentTest, SceneFileSetsFieldsAndResolvesReferencesOnceEveryObjectExists) {
    // "B/Inner#Holder" points to an object that appears later in the file, so it cannot be
    // resolved while A is being read. In "../../A" the first ".." leads from Inner to B and the
    // second to the scene's top level, where A is found.
    world.engine.RegisterSceneSource("Yard", R"({"objects": [
        {"name": "A", "components": [{"type": "Holder", "Count": 3, "other": "B/Inner#Holder",
                                      "marker": "B", "points": ["Points/P0", "Points/P1"]},
                                     {"type": "Probe"}]},
        {"name": "B", "position": [1, 2, 3], "rotation": [0, 90, 0], "children": [
            {"name": "Inner", "tag": "Beam", "components": [{"type": "Holder", "other": "../../A", "Speed": 2.5}]}]},
        {"name": "Points", "children": [{"name": "P0", "position": [5, 0, 0]}, {"name": "P1", "active": false}]}
    ]})");
    ASSERT_TRUE(world.engine.LoadScene("Yard"));
    // The message is built only when the check fails, that is when the list is not empty, so
    // front() is not called on an empty list.
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    auto* a = world.engine.Find("A")->GetComponent<Holder>();
    auto* inner = world.engine.Find("B/Inner")->GetComponent<Holder>();
    EXPECT_EQ(a->Count, 3);
    EXPECT_EQ(a->other.get(), inner);
    EXPECT_EQ(a->marker.get(), world.engine.Find("B"));
    EXPECT_EQ(inner->other.get(), a);
    EXPECT_FLOAT_EQ(inner->Speed, 2.5f);
    EXPECT_TRUE(inner->CompareTag("Beam"));
    ASSERT_EQ(a->points.size(), 2u);
    EXPECT_EQ(a->points[0]->position(), Vector3(5, 0, 0));
    // P1 is inactive, yet the path to it must still resolve.
    EXPECT_FALSE(a->points[1]->gameObject().activeSelf());
    // Inner has no position of its own, so it sits exactly at its parent; B's rotation has no
    // effect on a zero offset.
    EXPECT_EQ(inner->transform().position(), Vector3(1, 2, 3));
    EXPECT_TRUE(world.engine.Find("A")->GetComponent<Probe>()->sawHolder);
}

TEST_F(ContentTest, ABadSceneFileLogsTheFileAndPathAndStillLoadsTheRest) {
    world.engine.RegisterSceneSource("Broken", R"({"objects": [
        {"name": "A", "components": [{"type": "Holder", "other": "Nowhere/X", "Count": "many"},
                                     {"type": "NoSuchType"}]},
        {"name": "B", "components": [{"type": "Holder", "marker": "A#Probe", "Cuont": 1}]}
    ]})");
    // The load succeeds in spite of the errors: a bad field or component is reported and passed
    // over, and the rest is still created.
    ASSERT_TRUE(world.engine.LoadScene("Broken"));
    // The order shows two passes. Wrong values, types and keys of all objects come first; the
    // unresolved references follow, since they are looked up only after the objects exist. That is
    // why the "other" of object 0 comes after the "Cuont" of object 1.
    std::vector<std::string> expected = {
        "scene 'Broken': objects[0].components[0](Holder).Count: expected an integer, found a string",
        "scene 'Broken': objects[0].components[1](NoSuchType): unknown component type 'NoSuchType'",
        "scene 'Broken': objects[1].components[0](Holder).Cuont: unknown member",
        "scene 'Broken': objects[0].components[0](Holder).other: no object at 'Nowhere/X'",
        "scene 'Broken': objects[1].components[0](Holder).marker: 'A' has no component 'Probe'",
    };
    EXPECT_EQ(Errors(), expected);
    EXPECT_NE(world.engine.Find("B"), nullptr);
}

TEST_F(ContentTest, AnUnparsableSceneFailsWithoutCrashing) {
    world.engine.RegisterSceneSource("Torn", R"({"objects": [{"name": "A",)");
    EXPECT_FALSE(world.engine.LoadScene("Torn"));
    // No scene may remain registered under the name after the failure.
    EXPECT_EQ(world.engine.GetSceneByName("Torn"), nullptr);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "not well-formed JSON"));
    EXPECT_FALSE(world.engine.LoadScene("NeverRegistered"));
}

TEST_F(ContentTest, LoadProgressHoldsAtNineTenthsUntilActivation) {
    world.engine.RegisterSceneSource("Lot",
                                     R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]}]})");
    auto op = world.engine.LoadSceneAsync("Lot");
    // Must be set before the first frame, as the load could otherwise activate the scene within
    // the loop.
    op->allowSceneActivation = false;
    std::vector<float> progress;
    // Six frames are more than the load needs to reach its holding point, so the last reading
    // shows it waiting at 0.9 and not passing through.
    for (int i = 0; i < 6; ++i) {
        world.Frame();
        progress.push_back(op->progress());
    }
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_FLOAT_EQ(progress.back(), 0.9f);
    EXPECT_FALSE(op->isDone());
    // While activation is held back, the scene's components must not be findable.
    EXPECT_EQ(world.engine.FindObjectOfType<Holder>(), nullptr);
    op->allowSceneActivation = true;
    world.Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_NE(world.engine.FindObjectOfType<Holder>(), nullptr);
}

TEST_F(ContentTest, UnloadDestroysTheScenesObjectsOnTheNextFrameButNotPersistentOnes) {
    world.engine.RegisterSceneSource("Lot", R"({"objects": [{"name": "A", "components": [{"type": "Holder"}]},
                                                          {"name": "Keep", "components": [{"type": "Holder"}]}]})");
    ASSERT_TRUE(world.engine.LoadScene("Lot"));
    world.engine.DontDestroyOnLoad(world.engine.Find("Keep"));
    // A Ref can be tested after its target is destroyed, when it becomes empty; a plain pointer
    // would dangle.
    Ref<Holder> a = world.engine.Find("A")->GetComponent<Holder>();
    auto op = world.engine.UnloadSceneAsync("Lot");
    // The unload has only been requested here. The object must live until the next frame, so code
    // still running in this frame can go on using it.
    EXPECT_TRUE(a);
    world.Frame();
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(a);
    EXPECT_NE(world.engine.Find("Keep"), nullptr);
    EXPECT_EQ(world.engine.GetSceneByName("Lot"), nullptr);
}

TEST_F(ContentTest, InstantiatingATemplateCopiesFieldsAndRemapsInnerReferences) {
    // Three ways to write a path inside a template are used: "./Lid" starts at the object itself,
    // "Crate/Lid" at the template's root by name, and ".." at the parent.
    world.engine.resources().AddSource("Things/Crate", R"({"name": "Crate", "components": [
            {"type": "Holder", "Count": 7, "other": "./Lid#Holder", "marker": "Crate/Lid"}],
        "children": [{"name": "Lid", "components": [{"type": "Holder", "other": "..#Holder"}]}]})");
    GameObject* proto = world.engine.resources().LoadTemplate("Things/Crate");
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    EXPECT_EQ(world.engine.FindObjectOfType<Holder>(), nullptr);  // templates never run
    proto->GetComponent<Holder>()->Count = 9;                     // written into the template, like a prefab
    auto* outside = world.Add<Holder>("Outside");
    proto->GetComponent<Holder>()->other = outside;  // a reference leaving the template stays on its target

    GameObject* a = world.engine.Instantiate(proto, nullptr, {1, 0, 2}, Quaternion::Identity());
    GameObject* b = world.engine.Instantiate(proto, nullptr, {5, 0, 5}, Quaternion::Identity());
    auto* ha = a->GetComponent<Holder>();
    auto* lidA = a->transform().Find("Lid")->gameObject().GetComponent<Holder>();
    EXPECT_EQ(ha->Count, 9);
    EXPECT_EQ(ha->other.get(), outside);
    // The marker must lead to the Lid of this copy, not to the one in the template; the same goes
    // for the reference back from the lid on the next line.
    EXPECT_EQ(ha->marker.get(), &lidA->gameObject());
    EXPECT_EQ(lidA->other.get(), ha);
    EXPECT_NE(b->GetComponent<Holder>()->marker.get(), ha->marker.get());
    EXPECT_EQ(b->transform().position(), Vector3(5, 0, 5));
    // Two copies with two Holders each plus the one on "Outside" make 5. The two in the template
    // are not counted.
    EXPECT_EQ(world.engine.FindObjectsOfType<Holder>().size(), 5u);
}

TEST_F(ContentTest, AnInstanceOverridesTheChildrenItNamesAndAddsTheOthers) {
    // The lid starts inactive and Box has a Speed of 3, so the test can tell an overridden value
    // from an inherited one.
    world.engine.resources().AddSource("Things/Shelf",
                                       R"({"name": "Shelf", "components": [{"type": "Holder"}],
        "children": [
          {"name": "Box", "components": [{"type": "Holder", "Count": 1, "Speed": 3}],
           "children": [{"name": "Lid", "active": false, "components": [{"type": "Holder", "Count": 2}]}]},
          {"name": "Label", "components": [{"type": "Holder", "Count": 4}]}]})");
    // Children are matched to the template's by name, each at most once: the first "Label" takes
    // the template's Label, and the second finds none left and becomes a new child.
    world.engine.RegisterSceneSource("Room", R"({"objects": [
        {"name": "Target", "components": [{"type": "Holder", "Count": 99}]},
        {"name": "Shelf", "template": "Things/Shelf", "children": [
          {"name": "Box", "components": [{"type": "Holder", "Count": 10, "other": "Target"}],
           "children": [{"name": "Lid", "active": true}]},
          {"name": "Extra", "components": [{"type": "Holder", "Count": 5}]},
          {"name": "Label", "components": [{"type": "Holder", "Count": 40}]},
          {"name": "Label", "components": [{"type": "Holder", "Count": 41}]}]}]})");
    ASSERT_TRUE(world.engine.LoadScene("Room"));
    EXPECT_TRUE(Errors().empty()) << Errors().front();
    Transform& shelf = world.engine.Find("Shelf")->transform();
    std::vector<std::string> names;
    for (int i = 0; i < shelf.childCount(); ++i) names.push_back(shelf.GetChild(i)->gameObject().name());
    // Box and the first Label are the template's own, overridden; Extra and the second Label are added.
    EXPECT_EQ(names, (std::vector<std::string>{"Box", "Label", "Extra", "Label"}));
    auto* box = shelf.Find("Box")->gameObject().GetComponent<Holder>();
    EXPECT_EQ(box->Count, 10);
    EXPECT_EQ(box->Speed, 3);  // what the override does not name stays the template's
    // The path is written in the scene, so it is looked up among the scene's objects and can reach
    // "Target" outside the template.
    EXPECT_EQ(box->other.get(), world.engine.Find("Target")->GetComponent<Holder>());
    // The override's Holder is merged into the one the template already has; adding it as a second
    // component would make this 2.
    EXPECT_EQ(box->gameObject().GetComponents<Holder>().size(), 1u);
    GameObject& lid = shelf.Find("Box/Lid")->gameObject();
    EXPECT_TRUE(lid.activeInHierarchy());
    // The override of the lid changes only "active", so the Count of 2 still comes from the
    // template.
    EXPECT_EQ(lid.GetComponent<Holder>()->Count, 2);
    // Two children are called "Label", so they are fetched by position; a search by name could not
    // tell them apart.
    EXPECT_EQ(shelf.GetChild(1)->gameObject().GetComponent<Holder>()->Count, 40);
    EXPECT_EQ(shelf.GetChild(3)->gameObject().GetComponent<Holder>()->Count, 41);
    // The template itself is untouched.
    GameObject* proto = world.engine.resources().LoadTemplate("Things/Shelf");
    EXPECT_EQ(proto->transform().Find("Box")->gameObject().GetComponent<Holder>()->Count, 1);
    EXPECT_EQ(proto->transform().childCount(), 2);
}

TEST_F(ContentTest, MissingTemplatesAndAssetsAreLoggedNotFatal) {
    EXPECT_EQ(world.engine.resources().LoadTemplate("Enemies/Nobody"), nullptr);
    // A name that climbs out with ".." must yield null just like an unknown one.
    EXPECT_EQ(world.engine.resources().LoadTemplate("../../etc/passwd"), nullptr);
    EXPECT_EQ(world.engine.resources().Load<Plan>("NoPlan"), nullptr);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "no template 'Enemies/Nobody'"));
    EXPECT_TRUE(world.Logged(LogLevel::Error, "no asset 'NoPlan'"));
    // A template that names itself loads with that field empty instead of recursing forever.
    world.engine.resources().AddSource(
        "Loop", R"({"name": "L", "components": [{"type": "Holder", "spawn": "Loop"}]})");
    // The load itself must succeed: only the field that closes the loop is left empty, and the
    // error is logged.
    GameObject* loop = world.engine.resources().LoadTemplate("Loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_FALSE(loop->GetComponent<Holder>()->spawn);
    EXPECT_TRUE(world.Logged(LogLevel::Error, "contains itself"));
}

TEST_F(ContentTest, DataAssetsAreSharedAndInlineAssetsWork) {
    world.engine.resources().AddSource("Plan1", R"({"Name": "first", "Steps": [{"Length": 2}]})");
    auto a = world.engine.resources().Load<Plan>("Plan1");
    auto b = world.engine.resources().Load<Plan>("Plan1");
    ASSERT_TRUE(a);
    // Both loads must return the same object, not equal copies, so a change made through one would
    // be seen through the other.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a->Steps[0].Length, 2);

    struct UsesPlan {
        // An Asset member accepts two forms: a string names an asset to load, and an object is
        // read in place as the asset's own content.
        Asset<Plan> named, inlined;
        static void Fields(FieldTable<UsesPlan>& f) {
            f.Add("named", &UsesPlan::named).Add("inlined", &UsesPlan::inlined);
        }
    };
    world.engine.resources().AddSource("Uses", R"({"named": "Plan1", "inlined": {"Name": "here"}})");
    auto u = world.engine.resources().Load<UsesPlan>("Uses");
    ASSERT_TRUE(u);
    // Loading by name from inside another asset must give the object that the direct load returned
    // earlier.
    EXPECT_EQ(u->named.get(), a.get());
    EXPECT_EQ(u->inlined->Name, "here");
}

}  // namespace
}  // namespace nb
