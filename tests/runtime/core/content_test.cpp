// content_test.cpp: templates as live shared objects, inheritance, overrides, references, scenes and
// content errors.
#include "runtime/core/core.h"

#include <gtest/gtest.h>

namespace morkel::test {
namespace {

// Loads templates and scenes from a folder of JSON fixtures and checks the resulting objects, the
// logged errors and the separation between runtimes. Stats has fields of many kinds and names them
// in VisitFields, which is how values in the text reach them; Preset does the same as an element
// of a list. Templates are live shared objects that Instantiate copies, so tests write to a
// template or a copy and look at the other. The last tests set two runtimes side by side and draw
// from the random ranges.
struct Preset {
  std::string Name;
  int Count = 0;
  void VisitFields(FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("Count", Count);
  }
};

// A component with one field for each kind of value under test: text, wide and narrow integers,
// floats, references to objects and components, and lists of structs and vectors.
class Stats : public Component {
  MORKEL_COMPONENT(Stats, Component)
 public:
  // The strings are the keys used in content files, matched to members here; a field left out
  // could not be set from a file.
  void VisitFields(FieldVisitor& v) override {
    v.Field("Label", Label);
    v.Field("Price", Price);
    v.Field("Weight", Weight);
    v.Field("Team", Team);
    v.Field("Tag", Tag);
    v.Field("Model", Model);
    v.Field("Drop", Drop);
    v.Field("Target", Target);
    v.Field("Presets", Presets);
    v.Field("Offsets", Offsets);
  }
  std::string Label;
  int Price = 0;
  float Weight = 0;
  uint8_t Team = 0;
  // The negative default shows whether loading or copying disturbs a field that the text never
  // mentions.
  int32_t Tag = -1;
  Ref<GameObject> Model;
  Ref<GameObject> Drop;
  Ref<Stats> Target;
  std::vector<Preset> Presets;
  std::vector<Vec3> Offsets;
};
// Registration makes "Stats" usable as a component type in content; an unregistered type is logged
// as unknown and skipped.
MORKEL_REGISTER_COMPONENT(Stats);

class ContentTest : public ::testing::Test {
 protected:
  Runtime runtime{{.name = "c",
                   .contentDir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content",
                   .captureLog = true,
                   .echoLog = false}};
  RuntimeScope scope{runtime};
};

TEST_F(ContentTest, ATemplateExtendsItsBaseAndOverridesByTypeAndChildName) {
  GameObject* axe = runtime.Templates().Get("items/Axe");
  ASSERT_NE(axe, nullptr);
  EXPECT_TRUE(axe->IsTemplate());
  EXPECT_FALSE(axe->ActiveInHierarchy());
  EXPECT_EQ(axe->Tag(), "Item");
  EXPECT_EQ(axe->Layer(), NameToLayer("Item"));
  auto* stats = axe->GetComponent<Stats>();
  ASSERT_NE(stats, nullptr);
  // A second Stats would mean that the override was added beside the inherited component and not
  // merged into it.
  EXPECT_EQ(axe->GetComponents<Stats>().size(), 1u) << "the override matched the base's component";
  EXPECT_EQ(stats->Price, 25);
  EXPECT_FLOAT_EQ(stats->Weight, 1.5f) << "kept from the base";
  EXPECT_EQ(stats->Label, "base");
  ASSERT_EQ(axe->Children().size(), 2u);
  EXPECT_EQ(axe->Child("Model")->GetTransform().LocalPosition(), Vec3(0, 1, 0));
  EXPECT_EQ(axe->Child("Model")->GetComponent<Stats>()->Label, "model");
  EXPECT_EQ(stats->Model.Get(), axe->Child("Model")) << "a reference inside the file";
  // Pointer equality: a reference to another template gives that shared template itself, not a
  // copy.
  EXPECT_EQ(stats->Drop.Get(), runtime.Templates().Get("items/Log"));
  EXPECT_EQ(runtime.Templates().Get("items/Base")->GetComponent<Stats>()->Price, 10) << "the base is unchanged";
}

TEST_F(ContentTest, ATemplateMayReferToItself) {
  GameObject* log = runtime.Templates().Get("items/Log");
  ASSERT_NE(log, nullptr);
  // Drop names the template that is being loaded, so the loader has to hand out the object already
  // under construction; loading it afresh each time would never end.
  EXPECT_EQ(log->GetComponent<Stats>()->Drop.Get(), log);
}

TEST_F(ContentTest, InstancesCopyTheTemplatesCurrentValuesAndPointInsideThemselves) {
  GameObject* axe = runtime.Templates().Get("items/Axe");
  ASSERT_NE(axe, nullptr);
  // Written to the live template after loading. The copy must show "MK7"; one built from the file
  // again would show "base".
  axe->GetComponent<Stats>()->Label = "MK7";  // as the catalogue writes IDs into templates at start-up

  GameObject& copy = runtime.Instantiate(*axe, Vec3(1, 2, 3), Euler(0, 90, 0));
  EXPECT_TRUE(copy.IsLive());
  EXPECT_FALSE(copy.IsTemplate());
  EXPECT_EQ(copy.TemplateId(), "items/Axe");
  EXPECT_EQ(copy.GetTransform().Position(), Vec3(1, 2, 3));
  auto* stats = copy.GetComponent<Stats>();
  EXPECT_EQ(stats->Label, "MK7");
  // Had the pointer been copied as it was, it would still lead to the template's own Model child.
  EXPECT_EQ(stats->Model.Get(), copy.Child("Model")) << "re-pointed into the copy";
  EXPECT_EQ(stats->Drop.Get(), runtime.Templates().Get("items/Log")) << "outside references stay";

  stats->Price = 1;
  EXPECT_EQ(axe->GetComponent<Stats>()->Price, 25) << "the copy has its own values";
  // The two are the copy's root and its Model child, which has a Stats of its own; the same pair
  // on the template is not counted.
  EXPECT_EQ(runtime.FindObjectsOfType<Stats>().size(), 2u) << "templates are never found";
}

TEST_F(ContentTest, ASceneObjectExtendsATemplateWithOverridesAndFindsItsSceneObjects) {
  ASSERT_TRUE(runtime.LoadSceneNow("Camp"));
  EXPECT_EQ(runtime.ActiveSceneName(), "Camp");
  GameObject* axe = runtime.FindGameObject("Axe (1)");
  ASSERT_NE(axe, nullptr);
  auto* stats = axe->GetComponent<Stats>();
  // The third value in the chain: 10 in the base, 25 in the axe template, 30 in the scene.
  EXPECT_EQ(stats->Price, 30);
  // The field is a Ref<Stats>, so it resolves to the component on the scene object and not to the
  // object.
  EXPECT_EQ(stats->Target.Get(), runtime.FindGameObject("Managers")->GetComponent<Stats>());
  EXPECT_EQ(axe->GetTransform().Position(), Vec3(5, 0, 0));
  EXPECT_EQ(runtime.FindGameObject("Axe (1)/Blade"), axe->Child("Blade"));
  // The malformed entry is only logged: LoadSceneNow above still returned true and the other
  // objects exist.
  EXPECT_TRUE(runtime.GetLog().Contains("Camp.json: /objects/2/components: expected a list of components"));
}

TEST_F(ContentTest, ErrorsNameTheFileThePathAndTheReasonAndTheRestLoads) {
  GameObject* broken = runtime.Templates().Get("items/Broken");
  // A template with errors in it still loads; only a missing file or a refused id gives null.
  ASSERT_NE(broken, nullptr);
  auto& log = runtime.GetLog();
  // The paths start at the file's root and count from zero, so /components/1 is the second
  // component.
  EXPECT_TRUE(log.Contains("Broken.json: /components/0: unknown component type \"NoSuchComponent\""));
  EXPECT_TRUE(log.Contains("Broken.json: /components/1/Price: expected an integer"));
  EXPECT_TRUE(log.Contains("Broken.json: /children/0/extends: no template \"items/Missing\""));
  // Weight stands in the same component as the refused Price, so one bad field does not cost its
  // neighbours.
  EXPECT_FLOAT_EQ(broken->GetComponent<Stats>()->Weight, 2.0f);
  // The child whose base is missing is dropped whole, which moves "Fine" to index 0.
  ASSERT_EQ(broken->Children().size(), 1u);
  EXPECT_EQ(broken->Children()[0]->Name(), "Fine");
  EXPECT_EQ(runtime.Templates().Get("items/Nowhere"), nullptr);
  // A climb at the start, an absolute path and a climb in the middle. The last begins like an
  // ordinary id, so looking only at the first characters would let it through.
  for (const char* outside : {"../scenes/Camp", "/etc/passwd", "items/../../content_test"}) {
    EXPECT_EQ(runtime.Templates().Get(outside), nullptr) << outside;
    EXPECT_TRUE(log.Contains(std::string("\"") + outside + "\" is not a template id"));
  }
  // Scene names may not climb out of their folder either, even to a template that exists.
  EXPECT_FALSE(runtime.LoadSceneNow("../templates/items/Axe"));
  EXPECT_FALSE(runtime.LoadSceneNow("Nowhere"));
  EXPECT_TRUE(log.Contains("Scene 'Nowhere' couldn't be loaded"));
}

TEST_F(ContentTest, ListsStructsAndNarrowIntegersLoadFromText) {
  GameObject* object = runtime.Templates().AddFromText("inline", R"({"name": "I", "components": [{"type": "Stats",
    "Team": 300, "Presets": [{"Name": "Ann", "Count": 2}, {"Name": "Bo"}], "Offsets": [[1, 2, 3], [0, 0, 1]]}]})");
  ASSERT_NE(object, nullptr);
  auto* stats = object->GetComponent<Stats>();
  // 300 stops at the top of uint8_t; plain narrowing would wrap it to 44.
  EXPECT_EQ(stats->Team, 255) << "saturated to the field's range";
  EXPECT_EQ(stats->Tag, -1) << "a negative default survives loading";
  GameObject& copy = runtime.Instantiate(*object);
  EXPECT_EQ(copy.GetComponent<Stats>()->Tag, -1) << "and copying";
  ASSERT_EQ(stats->Presets.size(), 2u);
  EXPECT_EQ(stats->Presets[0].Name, "Ann");
  EXPECT_EQ(stats->Presets[0].Count, 2);
  EXPECT_EQ(stats->Presets[1].Name, "Bo");
  ASSERT_EQ(stats->Offsets.size(), 2u);
  EXPECT_EQ(stats->Offsets[0], Vec3(1, 2, 3));
}

TEST_F(ContentTest, AsyncLoadReportsProgressAndKeptObjectsSurviveSceneLoads) {
  GameObject& keeper = runtime.CreateGameObject("Keeper");
  keeper.AddComponent<Stats>();
  runtime.DontDestroyOnLoad(&keeper);
  GameObject& temporary = runtime.CreateGameObject("Temporary");
  // A Ref turns false once its object is gone, so it can be tested after the load, when the plain
  // reference may no longer be used.
  Ref<GameObject> temporaryRef(temporary);
  std::vector<std::string> loaded;
  runtime.AddSceneLoadedHandler([&](const std::string& name) { loaded.push_back(name); });

  auto load = runtime.LoadSceneAsync("Camp");
  EXPECT_FALSE(load->isDone);
  // The first step only brings progress to 0.9 and leaves the old objects alive. The second swaps
  // the scenes, calls the handler and sets isDone.
  runtime.Step(0.02);
  EXPECT_FLOAT_EQ(load->progress, 0.9f);
  EXPECT_TRUE(temporaryRef);
  runtime.Step(0.02);
  EXPECT_TRUE(load->isDone);
  EXPECT_FLOAT_EQ(load->progress, 1.0f);
  EXPECT_EQ(loaded, std::vector<std::string>{"Camp"});
  EXPECT_FALSE(temporaryRef);
  EXPECT_EQ(runtime.FindGameObject("Keeper"), &keeper);
  EXPECT_NE(runtime.FindObjectOfType<Stats>(), nullptr);
  // The keeper was made before the scene's objects yet comes after them, so the order is not that
  // of creation.
  EXPECT_EQ(runtime.FindObjectsOfType<Stats>().back(), keeper.GetComponent<Stats>()) << "kept objects count last";
}

TEST(RuntimeIsolation, TwoRuntimesKeepTheirOwnObjectsTemplatesTimeAndLog) {
  std::string dir = std::string(MORKEL_TEST_FIXTURES) + "/fixtures/content";
  Runtime host({.name = "host", .contentDir = dir, .randomSeed = 7, .captureLog = true, .echoLog = false});
  Runtime client({.name = "client", .contentDir = dir, .randomSeed = 7, .captureLog = true, .echoLog = false});
  {
    // The scope ends with this block, so LogInfo goes to the host's log and nothing is current
    // afterwards. The calls below name their runtime.
    RuntimeScope scope(host);
    host.CreateGameObject("OnlyOnHost");
    // Both runtimes read the same folder, but each builds its own template objects, so the client
    // still sees 25.
    host.Templates().Get("items/Axe")->GetComponent<Stats>()->Price = 99;
    LogInfo("hello from the host");
  }
  host.Step(0.02);
  host.Step(0.02);
  client.Step(0.02);
  EXPECT_EQ(client.FindGameObject("OnlyOnHost"), nullptr);
  EXPECT_NE(host.FindGameObject("OnlyOnHost"), nullptr);
  EXPECT_EQ(client.Templates().Get("items/Axe")->GetComponent<Stats>()->Price, 25);
  EXPECT_EQ(host.GetClock().frameCount, 2u);
  EXPECT_EQ(client.GetClock().frameCount, 1u);
  EXPECT_TRUE(host.GetLog().Contains("hello from the host"));
  EXPECT_FALSE(client.GetLog().Contains("hello from the host"));
  // Neither runtime has drawn in this test before, so equal seeds must give equal first numbers.
  EXPECT_EQ(host.GetRandom().Range(0, 1000000), client.GetRandom().Range(0, 1000000)) << "same seed, same draw";
  EXPECT_EQ(Runtime::CurrentOrNull(), nullptr);
}

TEST(RandomRanges, IntegerRangesExcludeTheTopAndEqualEndsGiveThatEnd) {
  Random random(3);
  bool sawLow = false;
  for (int i = 0; i < 1000; ++i) {
    // The top is left out, so only 2, 3 and 4 can come up. The fixed seed makes the run
    // repeatable, and `sawLow` shows that the bottom is included.
    int value = random.Range(2, 5);
    ASSERT_GE(value, 2);
    ASSERT_LT(value, 5);
    sawLow = sawLow || value == 2;
    float f = random.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    // Unlike the integer range, the float range allows its top end.
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow);
  // With the top left out, 4 to 4 would hold no value at all; the end itself is returned instead.
  EXPECT_EQ(random.Range(4, 4), 4);
  EXPECT_EQ(random.Range(7.5f, 7.5f), 7.5f);
}

}  // namespace
}  // namespace morkel::test
