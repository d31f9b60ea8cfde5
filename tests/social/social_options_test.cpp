// The Options tab when the settings file cannot be written: the change holds and the tab
// says it was not saved.
#include "social_fixture.h"

#include "shell/settings.h"

#include <QCheckBox>
#include <QDir>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class SocialOptionsTest : public SocialFixture {};

} // namespace

TEST_F(SocialOptionsTest, AnOptionThatCannotBeSavedSaysSo) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_options");
    auto* note = content_child<QLabel>("options_not_saved");
    ASSERT_NE(note, nullptr);
    EXPECT_FALSE(note->isVisibleTo(&ui()));

    // A folder where the file must go: the write fails, the old file (none) is left alone.
    ASSERT_TRUE(QDir(dir_->path()).mkdir(QString::fromLatin1(Settings::FILE_NAME)));
    content_child<QCheckBox>("autopass_check")->click();
    EXPECT_TRUE(app_->settings().autopass());
    EXPECT_TRUE(note->isVisibleTo(&ui()));
    EXPECT_EQ(note->text(), "Your options could not be saved: they apply until you close the game.");

    // Once a save goes through again, the note goes.
    ASSERT_TRUE(QDir(dir_->path()).rmdir(QString::fromLatin1(Settings::FILE_NAME)));
    content_child<QCheckBox>("autopass_check")->click();
    EXPECT_FALSE(note->isVisibleTo(&ui()));
    // A new draw of the tab shows the state it finds.
    ASSERT_TRUE(QFile::remove(app_->settings().PATH()));
    ASSERT_TRUE(QDir(dir_->path()).mkdir(QString::fromLatin1(Settings::FILE_NAME)));
    app_->settings().set_preview_scale(0.5);
    press("social_tab_friends");
    press("social_tab_options");
    ASSERT_NE(content_child<QLabel>("options_not_saved"), nullptr);
    EXPECT_TRUE(content_child<QLabel>("options_not_saved")->isVisibleTo(&ui()));
}
