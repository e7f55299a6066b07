// Window settings, table preferences and the remembered tables in the registry, across
// restarts of the main window.
#include <QAction>

#include "AppTestSupport.h"
#include "app/main/AppSettings.h"
#include "app/table/Childwin.h"
#include "app/table/TablePrefs.h"
#include "component/Sandrovel.h"
#include "platform/core/FormatSettings.h"
#include "platform/gui/DBGrid.h"

namespace {

constexpr RegRoot kHKCU = RegRoot::CurrentUser;

class SettingsTest : public AppWindowTest {
 protected:
  // The registry is reached through machine_ and not through the main window, so a test can read
  // and change it while main_ is reset.
  RegistryStore& Reg() { return (*machine_)->Registry(); }
  // The settings are stored only under an existing application key, so a test that expects saved
  // values has to call this first.
  void CreateAppKey() { Reg().CreateKey(kHKCU, kQuellantKey); }
  // Ends the run of the main window (it saves its settings) and starts a new one.
  TMainForm& Restart() {
    // The old window must be gone before Main() is called again, since its end is what writes the
    // settings that the new one reads.
    main_.reset();
    Pump();
    return Main();
  }
  // Opening and closing a table is what leaves its entry in TbPrefs and in the recent items. The
  // calls to this method therefore set the order of age that the tests check.
  void OpenAndClose(const std::string& path) {
    Main().OpenTableWindow(path);
    Main().FileCloseItemClick();
    Pump();
  }
  std::vector<std::string> Recent() {
    std::vector<std::string> captions;
    for (QAction* item : Main().RecentItems()) captions.push_back(item->text().toStdString());
    return captions;
  }
};

TEST_F(SettingsTest, WindowSettingsAsTheRegistryHoldsThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> values;
    bool maximized;
    QSize size;
    const char* dateFormat;
  };
  // Height is read first and steers the rest: 0 maximizes without looking at the width, and a text
  // that is no number stops the reading before the date format. The sizes are written as
  // QSize(width, height), so a Height of 320 and a Width of 700 become QSize(700, 320).
  const Case cases[] = {
      {"nothing stored", {}, false, QSize(542, 373), "m/d/yyyy"},
      {"height 0 maximizes", {{"Height", "0"}, {"Width", "x"}}, true, QSize(), "m/d/yyyy"},
      {"both sizes", {{"Height", "320"}, {"Width", "700"}, {"SDF", "dd.mm.yyyy"}}, false, QSize(700, 320),
       "dd.mm.yyyy"},
      {"a width of 50 or less is not applied", {{"Height", "300"}, {"Width", "40"}}, false, QSize(542, 300),
       "m/d/yyyy"},
      {"no width: the height is not applied either", {{"Height", "300"}, {"SDF", "yyyy-mm-dd"}}, false,
       QSize(542, 373), "yyyy-mm-dd"},
      {"a height that is no number skips the rest", {{"Height", "tall"}, {"Width", "600"}, {"SDF", "d-m-yy"}}, false,
       QSize(542, 373), "m/d/yyyy"},
      {"a width that is no number skips the rest", {{"Height", "300"}, {"Width", "?"}, {"SDF", "d-m-yy"}}, false,
       QSize(542, 373), "m/d/yyyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The window of the row before ends first, because it saves its settings as it goes and would
    // overwrite the values written below.
    main_.reset();
    // The date format is global and outlives the window; without this reset "dd.mm.yyyy" from the
    // third row would still be set in the fourth.
    ResetGlobalFormatSettings();
    Reg().DeleteKey(kHKCU, kQuellantKey);
    CreateAppKey();
    for (const auto& [name, value] : c.values) Reg().WriteString(kHKCU, kSettingsKey, name, value);
    Reg().WriteString(kHKCU, kTbPrefsKey, PathOf("kept.svi"), "1,2,1,1");
    TMainForm& main = Main();
    EXPECT_EQ(main.windowState().testFlag(Qt::WindowMaximized), c.maximized);
    if (!c.maximized) {
      EXPECT_EQ(main.size(), c.size);
    }
    EXPECT_EQ(GlobalFormatSettings().ShortDateFormat, c.dateFormat);
    // Table preferences load whatever the window settings held.
    EXPECT_EQ(main.TbPrefs.Count(), 1);
  }
}

TEST_F(SettingsTest, WithoutTheApplicationKeyNothingIsReadOrWritten) {
  const std::string path = MakeSampleTable("t.svi");
  OpenAndClose(path);
  Restart();
  EXPECT_EQ(Main().TbPrefs.Count(), 0);
  EXPECT_TRUE(Recent().empty());
  // The second window ends here as well, so the checks below cover saving after two runs.
  main_.reset();
  EXPECT_FALSE(Reg().KeyExists(kHKCU, kQuellantKey));
  EXPECT_FALSE(Reg().KeyExists(kHKCU, kSettingsKey));
}

TEST_F(SettingsTest, SizeAndDateFormatAreSavedAtTheEnd) {
  CreateAppKey();
  Main().resize(610, 405);
  GlobalFormatSettings().ShortDateFormat = "dd/mm/yyyy";
  main_.reset();
  EXPECT_EQ(Reg().ReadString(kHKCU, kSettingsKey, "Height"), "405");
  EXPECT_EQ(Reg().ReadString(kHKCU, kSettingsKey, "Width"), "610");
  EXPECT_EQ(Reg().ReadString(kHKCU, kSettingsKey, "SDF"), "dd/mm/yyyy");
  Main().showMaximized();
  Pump();
  main_.reset();
  // A maximized window is stored as height 0, the value that makes the next start maximize again.
  EXPECT_EQ(Reg().ReadString(kHKCU, kSettingsKey, "Height"), "0");
  EXPECT_TRUE(Restart().windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(SettingsTest, TwelveTablesKeepTheNewestTenAcrossARestart) {
  CreateAppKey();
  std::vector<std::string> paths;
  for (int i = 1; i <= 12; ++i) {
    paths.push_back(MakeSampleTable("t" + std::to_string(i) + ".svi"));
    OpenAndClose(paths.back());
  }
  // The limit of ten does not apply while the program runs; all twelve are held until the settings
  // are saved.
  EXPECT_EQ(Main().TbPrefs.Count(), 12);
  Restart();
  const std::vector<std::string> stored = Reg().ValueNames(kHKCU, kTbPrefsKey);
  // The names are stored oldest first. Skipping two of the twelve paths leaves t3 to t12, so t1
  // and t2 are the ones dropped.
  EXPECT_EQ(stored, std::vector<std::string>(paths.begin() + 2, paths.end()));
  ASSERT_EQ(Main().TbPrefs.Count(), 10);
  EXPECT_EQ(Main().TbPrefs.Names()[0], paths[2]);
  EXPECT_EQ(Recent(), (std::vector<std::string>{"t12.svi", "t11.svi", "t10.svi"}));
}

TEST_F(SettingsTest, ReopenedTableComesBackNewestWithItsOwnPreferences) {
  CreateAppKey();
  const std::string a = MakeSampleTable("A.svi");
  const std::string b = MakeSampleTable("B.svi");
  const std::string c = MakeSampleTable("C.svi");
  for (const std::string& path : {a, b, c}) OpenAndClose(path);
  // A again, this time smaller and without column lines.
  Main().OpenTableWindow(a);
  TMDIChild* w = Main().TableWindows().back();
  w->resize(333, 177);
  w->VerticalLinesItem->trigger();
  Main().FileCloseItemClick();
  Pump();
  // Closing A again moves it to the front instead of adding it twice: A, B, C and then A give A,
  // C, B.
  EXPECT_EQ(Recent(), (std::vector<std::string>{"A.svi", "C.svi", "B.svi"}));
  Restart();
  EXPECT_EQ(Recent(), (std::vector<std::string>{"A.svi", "C.svi", "B.svi"}));
  // The order is height, width, row lines, column lines. The resize to 333 by 177 is therefore
  // stored as "177,333", and the last 0 stands for the column lines turned off.
  EXPECT_EQ(Main().TbPrefs.PrefsOf(a), "177,333,1,0");
  EXPECT_EQ(Main().TbPrefs.PrefsOf(b), "215,429,1,1");
  Main().RecentItems()[0]->trigger();
  Pump();
  ASSERT_EQ(Main().TableWindows().size(), 1u);
  EXPECT_EQ(Main().TableWindows()[0]->size(), QSize(333, 177));
  EXPECT_FALSE(Main().TableWindows()[0]->DBGrid1->Options().Contains(dgColLines));
}

TEST_F(SettingsTest, DamagedPreferenceStringsApplyUpToTheDamage) {
  struct Case {
    const char* prefs;
    std::optional<bool> maximize;
    std::optional<int> height, width;
    std::optional<bool> rows, cols;
  };
  // An empty optional means that nothing is asked for, so the window keeps what it has. Reading
  // stops at the first size that is no number: "260,wide,0,0" yields the height 260 and none of
  // the rest. A width of 0 is not applied, but the line settings after it are still read.
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"215,429,1,0", false, 215, 429, true, false},
      {"0,0,0,1", true, std::nullopt, std::nullopt, false, true},
      {"0", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"260,wide,0,0", false, 260, std::nullopt, std::nullopt, std::nullopt},
      {"270", false, 270, std::nullopt, std::nullopt, std::nullopt},
      {"tall,300,0,0", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"250,350,0", false, 250, 350, false, std::nullopt},
      {"250,350,yes,no", false, 250, 350, true, true},  // only "0" turns lines off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefs);
    const TTablePrefsRequest r = ReadTablePrefs(c.prefs);
    EXPECT_EQ(r.Maximize, c.maximize);
    EXPECT_EQ(r.Height, c.height);
    EXPECT_EQ(r.Width, c.width);
    EXPECT_EQ(r.RowLines, c.rows);
    EXPECT_EQ(r.ColLines, c.cols);
  }
  // At a window: the height is applied, the damaged width and the rest are not.
  const std::string path = MakeSampleTable("t.svi");
  // The string is put straight into the preferences, so this part needs no registry key.
  Main().TbPrefs.Remember(path, "260,wide,0,0");
  Main().OpenTableWindow(path);
  TMDIChild* w = Main().TableWindows().back();
  // The height is the stored 260; 429 is the width a table window has without preferences.
  EXPECT_EQ(w->size(), QSize(429, 260));
  EXPECT_TRUE(w->HorizontalLinesItem->isChecked());
  EXPECT_TRUE(w->DBGrid1->Options().Contains(dgRowLines));
}

}  // namespace
