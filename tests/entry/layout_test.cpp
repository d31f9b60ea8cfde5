// The entry screens drawn offscreen from the window's minimum size to full HD: nothing
// overlaps, nothing is cut, nothing leaves the window, and the form stays centred at one
// width whatever its status line says.
#include "support/client_fixture.h"
#include "support/layout_check.h"

#include "ui/form_widgets.h"
#include "ui/screens.h"
#include "entry/update_overlay.h"

#include <QLayout>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using EntryLayout = ClientFixture;

const QSize kMinimum(Application::MIN_WIDTH, Application::MIN_HEIGHT);

// The form's column: its width, and whether it sits in the middle.
void check_centred_column(QWidget* screen) {
    auto* column = screen->findChild<QWidget*>(QStringLiteral("form_column"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width(), FORM_WIDTH);
    const QPoint centre = column->geometry().center() - screen->rect().center();
    EXPECT_LE(std::abs(centre.x()), 1);
    EXPECT_LE(std::abs(centre.y()), 1);
}

// Messages longer than any the screens show, so that the status line must wrap over lines.
QString long_message() { return tr("UPDATE_REQUIRED") + QLatin1Char(' ') + tr("ERROR_NETWORK"); }

} // namespace

TEST_F(EntryLayout, EveryEntryScreenFitsTheMinimumWindowAndStaysCentredWhenLarge) {
    struct Case {
        const char* screen;
        const char* status;
    };
    const Case cases[] = {{"Login", "error_label"}, {"Register", "status_label"}, {"MainMenu", "status_label"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        restart();
        if (std::string(c.screen) == "MainMenu")
            resume_to_main_menu();
        else
            make_client();
        if (std::string(c.screen) == "Register")
            button("register_button")->click();
        ASSERT_EQ(screen_name(), c.screen);
        QWidget* s = screen();
        EXPECT_LE(s->minimumSizeHint().width(), kMinimum.width());
        EXPECT_LE(s->minimumSizeHint().height(), kMinimum.height());
        for (const QString& message : {QString(), long_message()}) {
            SCOPED_TRACE(message.isEmpty() ? "no message" : "a long message");
            label(c.status)->setText(message);
            for (QSize size : layout_sizes()) {
                check_layout(&host_, s, size, loop_);
                check_centred_column(s);
            }
        }
    }
}

TEST_F(EntryLayout, TheUpdateOverlayFitsTheMinimumWindow) {
    Updater::Options o;
    o.check_at_startup = false;
    Updater updater(loop_, o);
    UpdateOverlay overlay(updater);
    Screens screens(loop_, &host_); // the overlay follows the window's size on its layer
    screens.add_overlay(&overlay, UpdateOverlay::LAYER);
    UpdateView view;
    view.shown = true;
    view.status = long_message();
    view.retry_visible = true;
    view.continue_visible = true;
    overlay.apply(view);
    for (QSize size : layout_sizes())
        check_layout(&host_, &overlay, size, loop_);
}

TEST_F(EntryLayout, FieldsAreLabelledAndStatusColoursMatchOnBothForms) {
    make_client();
    button("login_button")->click(); // empty fields
    const QColor red = status_colour(Tone::Error);
    EXPECT_EQ(label("error_label")->palette().color(QPalette::WindowText), red);
    auto labelled = [this](const char* name) {
        for (QLabel* l : screen()->findChildren<QLabel*>())
            if (l->buddy() == field(name))
                return !l->text().isEmpty() && l->isVisible();
        return false;
    };
    for (const char* name : {"username_field", "password_field"})
        EXPECT_TRUE(labelled(name)) << name;
    const QFont login_title = child<QLabel>("form_title")->font();
    button("register_button")->click();
    for (const char* name : {"username_field", "email_field", "password_field", "confirm_field"})
        EXPECT_TRUE(labelled(name)) << name;
    EXPECT_EQ(child<QLabel>("form_title")->font(), login_title);
    button("create_button")->click();
    EXPECT_EQ(label("status_label")->palette().color(QPalette::WindowText), red);
}
