// The merge component in the text form: every property is written in its order, a
// written merge reads back with the same settings, and a form's dataset reference and
// event handlers resolve to the dataset and the methods of the form's root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemDataSet.h"
#include "docout/Merge.h"
#include "platform/core/FormReader.h"
#include "platform/core/FormWriter.h"

namespace {

// A dataset the reader can make, so a written form brings its table back.
class TPeopleTable : public MemDataSet {
 public:
  using MemDataSet::MemDataSet;
  // The name has to match the one registered below and the one used in the form text.
  std::string_view ClassName() const override { return "TPeopleTable"; }
};

// The root of a merge form: its methods are what the merge's events name, and each call
// is written into `calls`.
class TMergeForm : public TComponent {
 public:
  using TComponent::TComponent;
  std::string_view ClassName() const override { return "TMergeForm"; }
  std::vector<std::string> calls;
};

// Each handler is registered as a function that takes the form and returns a closure bound to it.
// The signature given to Handler states the kind of event it fits, which is how a handler of the
// wrong kind can be refused.
void RegisterTestClasses() {
  RegisterMergeClass();
  TClassBuilder<TPeopleTable>("TPeopleTable", "TComponent").Creatable();
  TClassBuilder<TMergeForm>("TMergeForm", "TComponent")
      .Creatable()
      .Handler<void(int, bool&)>("MergeProgress",
                                 [](TMergeForm& f) {
                                   // The closure holds the form by reference, so the merge's
                                   // events may be called only while that form exists.
                                   return [&f](int percent, bool& go) {
                                     f.calls.push_back("progress " + std::to_string(percent));
                                     // The threshold gives both outcomes from one handler: 20 goes
                                     // on and 50 stops.
                                     go = percent < 50;
                                   };
                                 })
      .Handler<void(TDataSet*, bool&)>("MergeSelect",
                                       [](TMergeForm& f) {
                                         return [&f](TDataSet* ds, bool& accept) {
                                           f.calls.push_back("select " + ds->Name());
                                           // The tests pass in true, so a false afterwards shows
                                           // that the handler was reached and that its answer came
                                           // back.
                                           accept = false;
                                         };
                                       })
      .Handler<void(TObject*)>("MergeBefore",
                               [](TMergeForm& f) {
                                 return [&f](TObject* sender) {
                                   // The cast is unchecked, so the sender must be a component; the
                                   // tests pass the merge itself.
                                   f.calls.push_back(std::string("before ") +
                                                     std::string(static_cast<TComponent*>(sender)->Name()));
                                 };
                               })
      .Handler<void(TObject*)>("MergeAfter", [](TMergeForm& f) {
        return [&f](TObject* sender) {
          f.calls.push_back(std::string("after ") + std::string(static_cast<TComponent*>(sender)->Name()));
        };
      });
}

// A merge holding something other than its construction value in every property.
const char* kForm =
    "object MergeForm: TMergeForm\n"
    "  object People: TPeopleTable\n"
    "  end\n"
    "  object Merge1: TMerge\n"
    "    About = '9.99'\n"
    "    Fields.Strings = (\n"
    "      'ID'\n"
    "      'Name'\n"
    "      'City')\n"
    "    DataSet = People\n"
    "    DocType = dtTemplate\n"
    "    SourceType = stRefreshed\n"
    "    WordProcessor = wtWordPerfect\n"
    "    SourceName = 'C:\\Merge\\people.dat'\n"
    "    DocName = 'C:\\Merge\\letter.frm'\n"
    "    MergeDestination = umoDataOnly\n"
    "    MergeOptions = [moSuppressBlankLines, moRestrictRecords]\n"
    "    MergeStartRecord = 3\n"
    "    MergeEndRecord = 70000\n"
    "    OnSourceUpdating = MergeProgress\n"
    "    OnSelectRecord = MergeSelect\n"
    "    BeforeUpdateSource = MergeBefore\n"
    "    AfterUpdateSource = MergeAfter\n"
    "  end\n"
    "end\n";

class MergeStreamTest : public ::testing::Test {
 protected:
  // This runs before every test, so registering the same classes again within one process has to
  // be harmless.
  void SetUp() override { RegisterTestClasses(); }

  static TMerge& MergeOf(TMergeForm& form) {
    auto* merge = dynamic_cast<TMerge*>(form.FindComponent("Merge1"));
    EXPECT_NE(merge, nullptr);
    return *merge;
  }

  // The names keep the order in which the properties are stored, so comparing the result checks
  // the order as well as the selection.
  static std::vector<std::string> WrittenNames(const TPersistent& object) {
    std::vector<std::string> names;
    for (const TFormProperty& p : StoredPropertiesOf(object)) names.push_back(p.name);
    return names;
  }
};

TEST_F(MergeStreamTest, AFormBindsItsDataSetAndTheRootsMethods) {
  TMergeForm form;
  ReadComponentText(kForm, &form);
  TMerge& merge = MergeOf(form);
  EXPECT_EQ(merge.DataSet(), form.FindComponent("People"));
  // The form text says '9.99', but the component keeps its own "1.00": the stored value is
  // accepted and has no effect.
  EXPECT_EQ(merge.About(), "1.00");

  bool go = true;
  // The events are called directly, without running a merge, so this tests only the binding made
  // by the reader.
  merge.OnSourceUpdating(20, go);
  EXPECT_TRUE(go);
  merge.OnSourceUpdating(50, go);
  EXPECT_FALSE(go);
  bool accept = true;
  merge.OnSelectRecord(merge.DataSet(), accept);
  EXPECT_FALSE(accept);
  merge.BeforeUpdateSource(&merge);
  merge.AfterUpdateSource(&merge);
  // One list collects the calls of all four events, so it also shows that each event reached its
  // own method. The names People and Merge1 show that the dataset and the sender arrived intact.
  EXPECT_EQ(form.calls, (std::vector<std::string>{"progress 20", "progress 50", "select People", "before Merge1",
                                                  "after Merge1"}));
  // An event keeps the name of its method next to the callable, and the name is what can be
  // written back to a form.
  EXPECT_EQ(merge.OnSourceUpdating.method, "MergeProgress");
  EXPECT_EQ(merge.AfterUpdateSource.method, "MergeAfter");
}

TEST_F(MergeStreamTest, AWrittenMergeReadsBackWithTheSameSettings) {
  // Only the text leaves the block below. The first form is destroyed before the second is read,
  // so no setting can come from anywhere but the text.
  std::string text;
  {
    TMergeForm form;
    ReadComponentText(kForm, &form);
    text = WriteComponentText(form);
  }
  TMergeForm form;
  ReadComponentText(text, &form);
  const TMerge& merge = MergeOf(form);
  EXPECT_EQ(merge.DataSet(), form.FindComponent("People"));
  // A fatal check, because the next lines index into the list.
  ASSERT_EQ(merge.Fields().Count(), 3);
  EXPECT_EQ(merge.Fields()[0], "ID");
  EXPECT_EQ(merge.Fields()[2], "City");
  EXPECT_EQ(merge.DocType(), dtTemplate);
  EXPECT_EQ(merge.SourceType(), stRefreshed);
  EXPECT_EQ(merge.WordProcessor(), wtWordPerfect);
  EXPECT_EQ(merge.SourceName(), "C:\\Merge\\people.dat");
  EXPECT_EQ(merge.DocName(), "C:\\Merge\\letter.frm");
  EXPECT_EQ(merge.MergeDestination(), umoDataOnly);
  EXPECT_TRUE(merge.MergeOptions() == (TWprMergeOptions{moSuppressBlankLines, moRestrictRecords}));
  EXPECT_EQ(merge.MergeStartRecord, 3);
  // The value 70000 does not fit in 16 bits, so it would come back changed if the number were
  // narrowed on the way out or in.
  EXPECT_EQ(merge.MergeEndRecord, 70000);
  EXPECT_EQ(merge.OnSourceUpdating.method, "MergeProgress");
  EXPECT_EQ(merge.OnSelectRecord.method, "MergeSelect");
  EXPECT_EQ(merge.BeforeUpdateSource.method, "MergeBefore");
  EXPECT_EQ(merge.AfterUpdateSource.method, "MergeAfter");
  // Writing what was read gives the same text again.
  EXPECT_EQ(WriteComponentText(form), text);
}

TEST_F(MergeStreamTest, EveryPropertyIsWrittenInItsOrderEvenAtItsConstructionValue) {
  TMergeForm form;
  ReadComponentText(kForm, &form);
  // The form sets all sixteen properties, so none may be missing here. The names are expected in
  // the order the form text uses.
  EXPECT_EQ(WrittenNames(MergeOf(form)),
            (std::vector<std::string>{"About", "Fields.Strings", "DataSet", "DocType", "SourceType",
                                      "WordProcessor", "SourceName", "DocName", "MergeDestination", "MergeOptions",
                                      "MergeStartRecord", "MergeEndRecord", "OnSourceUpdating", "OnSelectRecord",
                                      "BeforeUpdateSource", "AfterUpdateSource"}))
      << WriteComponentText(form);

  // A new merge holds its construction values, which have no stored defaults and are
  // written all the same; only what the text form cannot hold empty (the empty list,
  // no dataset, empty names, unassigned events) stays out.
  TMerge fresh;
  // Eight of the sixteen names remain for a fresh merge. Numbers, enumerations and the option set
  // are written even at their initial values.
  EXPECT_EQ(WrittenNames(fresh),
            (std::vector<std::string>{"About", "DocType", "SourceType", "WordProcessor", "MergeDestination",
                                      "MergeOptions", "MergeStartRecord", "MergeEndRecord"}));
  const std::vector<TFormProperty> written = StoredPropertiesOf(fresh);
  // The indexes follow the list just checked: 0 is About, 1 DocType, 5 MergeOptions and 6
  // MergeStartRecord. A property added or moved earlier in the order shifts them. An enumeration
  // is held as its name, a set as a list of names and a number as an integer.
  EXPECT_EQ(written[0].value.text, "1.00");
  EXPECT_EQ(written[1].value.text, "dtOld");
  EXPECT_EQ(written[5].value.names, std::vector<std::string>{"moKeepRunning"});
  EXPECT_EQ(written[6].value.integer, 0);
}

TEST_F(MergeStreamTest, AFormThatDoesNotFitIsRefusedAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    // The line becomes the only property of Merge1, so it is the sole reason for the refusal. It
    // carries its own indentation and line end because it is pasted into the text as it is.
    const char* line;
  };
  const Case cases[] = {
      {"a handler the root does not have", "    OnSelectRecord = NoSuchMethod\n"},
      {"a handler of another kind of event", "    OnSelectRecord = MergeBefore\n"},
      {"a dataset reference to a merge", "    DataSet = Merge2\n"},
      {"a dataset reference to nothing", "    DataSet = Nobody\n"},
      {"a word processor without a name", "    WordProcessor = wtWordStar\n"},
      {"an option without a name", "    MergeOptions = [moShuffle]\n"},
  };
  for (const Case& c : cases) {
    // Merge2 comes first and is valid, so "DataSet = Merge2" names a component that exists but has
    // the wrong class. That keeps the case distinct from the reference to Nobody, which matches
    // nothing.
    const std::string text = std::string("object MergeForm: TMergeForm\n  object Merge2: TMerge\n  end\n") +
                             "  object Merge1: TMerge\n" + c.line + "  end\nend\n";
    // Each case gets a new form, so the count below cannot include components from an earlier one.
    TMergeForm form;
    EXPECT_THROW(ReadComponentText(text, &form), EFormError) << c.what;
    // Merge2 is read without error before the bad line, so a count of 0 means that components
    // already made are removed too, not just the one that failed.
    EXPECT_EQ(form.ComponentCount(), 0) << c.what;
  }
}

}  // namespace
