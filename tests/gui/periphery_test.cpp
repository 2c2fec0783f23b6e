// The windows around the main window: the about window, the start logo and the speed bar's customising
// window, over a real application in a temporary home folder.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/ftp_server_app.h"
#include "gui_fixture.h"
#include "ui/about_window.h"
#include "ui/ftp_server_form.h"
#include "ui/logo_splash.h"
#include "ui/speed_bar_editor.h"

namespace vftp {
namespace {

// The names of the bar's buttons, shown ones only, in bar order.
std::vector<std::string> Shown(const QToolBar& bar) {
    std::vector<std::string> names;
    for (const QAction* action : bar.actions())
        if (!action->isSeparator() && action->isVisible()) names.push_back(action->objectName().toStdString());
    return names;
}

class PeripheryTest : public test::GuiWindowTest {
protected:
    void SetUp() override { StartWindow(); }

    // The window, up to the start logo that ends its start-up.
    void StartWindow() {
        GuiWindowTest::StartWindow();
        ASSERT_TRUE(WaitFor([&] { return Logo()->isVisible(); }));
    }

    Tform5* Logo() { return form->findChild<Tform5*>("form5"); }
    QToolBar& Bar() { return *form->findChild<QToolBar*>("SpeedBar1"); }
    QListWidgetItem* EditorRow(const char* name) {
        auto* list = form->findChild<QListWidget*>("SpeedBarList");
        for (int i = 0; list != nullptr && i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == name) return list->item(i);
        return nullptr;
    }
};

TEST_F(PeripheryTest, AboutWindowOpensFromMenuAndSpeedBarWithoutBlocking) {
    for (const char* name : {"MehrInformationen1", "SpeedItem11"}) {
        SCOPED_TRACE(name);
        auto* about = form->findChild<TInfo*>("Info");
        ASSERT_NE(about, nullptr);
        about->close();
        QAction* action = Action(name);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_TRUE(about->isVisible());
        EXPECT_FALSE(about->isModal());
    }
    EXPECT_EQ(Action("MehrInformationen1")->shortcut(), QKeySequence("Ctrl+H"));
    auto* version = form->findChild<TInfo*>("Info")->findChild<QLabel*>("VersionLabel");
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text().startsWith("Version "));
    EXPECT_FALSE(version->text().contains("unknown"));
    // The main window keeps working while it is up.
    Action("MnuStopServer")->trigger();
    EXPECT_TRUE(WaitFor([&] { return !app->FtpServer1().IsListening(); }));
}

TEST_F(PeripheryTest, LogoAfterStartUpClosesOnItsEighthTickOnly) {
    Tform5* logo = Logo();
    EXPECT_TRUE(logo->isWindow());
    EXPECT_TRUE(logo->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(logo->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(logo->Timer().isActive());
    EXPECT_EQ(logo->Timer().interval(), 1000);
    for (int tick = 1; tick < Tform5::kTicksShown; ++tick) {
        logo->Tick();
        ASSERT_TRUE(logo->isVisible()) << "closed on tick " << tick;
    }
    logo->Tick();
    EXPECT_FALSE(logo->isVisible());
    EXPECT_FALSE(logo->Timer().isActive());
    // Shown again, it counts from zero.
    logo->ShowLogo();
    for (int tick = 1; tick < Tform5::kTicksShown; ++tick) logo->Tick();
    EXPECT_TRUE(logo->isVisible());
}

TEST_F(PeripheryTest, EditorShowsAndHidesButtonsAndTheLayoutSurvivesARestart) {
    const std::vector<std::string> design = {"SpeedItem3", "SpeedItem1", "SpeedItem2", "SpeedItem5",
                                             "SpeedItem10", "SpeedItem7", "SpeedItem11"};
    EXPECT_EQ(Shown(Bar()), design);
    QAction* edit = Action("EditiereSpeedbar1");
    ASSERT_TRUE(edit->isEnabled());
    edit->trigger();
    auto* editor = form->findChild<TSpeedBarEditor*>("SpeedBarEditor");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(form->findChild<QListWidget*>("SpeedBarList")->count(), 11);

    // Ticking the boxes as the operator does.
    ASSERT_NE(EditorRow("SpeedItem4"), nullptr);
    EXPECT_EQ(EditorRow("SpeedItem4")->checkState(), Qt::Unchecked);
    EditorRow("SpeedItem4")->setCheckState(Qt::Checked);
    EditorRow("SpeedItem1")->setCheckState(Qt::Unchecked);
    const std::vector<std::string> edited = {"SpeedItem3", "SpeedItem2", "SpeedItem5", "SpeedItem10",
                                             "SpeedItem7", "SpeedItem11", "SpeedItem4"};
    EXPECT_EQ(Shown(Bar()), edited);
    // A moved row moves its button.
    auto* list = form->findChild<QListWidget*>("SpeedBarList");
    editor->MoveRow(list->row(EditorRow("SpeedItem4")), -1);
    const std::vector<std::string> moved = {"SpeedItem3", "SpeedItem2", "SpeedItem5", "SpeedItem10",
                                            "SpeedItem7", "SpeedItem4", "SpeedItem11"};
    EXPECT_EQ(Shown(Bar()), moved);
    EXPECT_TRUE(informations.empty());

    StopWindow();
    StartWindow();
    EXPECT_EQ(Shown(Bar()), moved);
    EXPECT_FALSE(Action("SpeedItem1")->isVisible());
    // A button shown again after the restart still runs its command.
    Action("SpeedItem4")->trigger();
    EXPECT_TRUE(WaitFor([&] { return app->InfoMemo.Lines().empty(); }));
}

// The stored layout as the settings file may hold it: unknown and repeated names are skipped, the order is
// that of the places, and a layout without buttons leaves the bar alone.
TEST(SpeedBarLayoutTest, ApplyShowsListedButtonsByPlaceAndHidesTheRest) {
    QToolBar bar;
    for (const char* name : {"SpeedItem1", "SpeedItem2", "SpeedItem9"}) {
        auto* action = new QAction(name, &bar);
        action->setObjectName(name);
        bar.addAction(action);
    }
    TSpeedBarLayout empty;
    TSpeedBarEditor::ApplyLayout(bar, empty);
    EXPECT_EQ(Shown(bar), (std::vector<std::string>{"SpeedItem1", "SpeedItem2", "SpeedItem9"}));

    TSpeedBarLayout layout;
    layout.Buttons = {{"SpeedItem2", 48, 0}, {"Bogus", 0, 0}, {"SpeedItem9", 0, 0}, {"SpeedItem9", 72, 0}};
    TSpeedBarEditor::ApplyLayout(bar, layout);
    EXPECT_EQ(Shown(bar), (std::vector<std::string>{"SpeedItem9", "SpeedItem2"}));
    const TSpeedBarLayout back = TSpeedBarEditor::LayoutOf(bar);
    ASSERT_EQ(back.Buttons.size(), 2u);
    EXPECT_EQ(back.Buttons[0].Name, "SpeedItem9");
    EXPECT_EQ(back.Buttons[1].Name, "SpeedItem2");
    EXPECT_LT(back.Buttons[0].Left, back.Buttons[1].Left);
}

}  // namespace
}  // namespace vftp
