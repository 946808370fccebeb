#include "TestEnvironment.h"
#include "platform/QtTranslation.h"
#include "ui/kit/OpenFileDialog.h"

#include <QApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTest>
#include <QTranslator>
#include <QTreeView>
#include <gtest/gtest.h>

// Qt's own dialogs speak the program's language: under a Chinese locale, and under C (which counts
// as Chinese), the save dialog's accept button is translated.
TEST(QtTranslation, SaveDialogFollowsTheLocale)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Debian's Qt translations (qt6-translations-l10n) are not installed";
    for (const char* lang : {"zh_CN.UTF-8", "C.UTF-8"}) {
        // What QLocale::system() makes of LANG: the part before the codeset.
        const QLocale system(QString::fromLatin1(lang).section(u'.', 0, 0));
        QTranslator* translator = platform::installQtTranslation(*qApp, system);
        ASSERT_TRUE(translator) << lang;
        {
            QFileDialog dialog(nullptr, QStringLiteral("存储为图片…"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            ui::fitFileDialog(&dialog);
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            ASSERT_TRUE(buttons);
            QPushButton* accept = nullptr;
            for (QAbstractButton* b : buttons->buttons())
                if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) accept = qobject_cast<QPushButton*>(b);
            ASSERT_TRUE(accept) << lang;
            EXPECT_NE(accept->text().remove(u'&'), QStringLiteral("Save")) << lang;
            EXPECT_TRUE(accept->text().contains(QStringLiteral("保存"))) << lang << " " << accept->text().toStdString();
        }
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

namespace {

// What the save dialog shows of the files in its folder: their types and a date; and its own texts.
struct DialogValues {
    QString type;
    QString date;
    QString texts;
};

// Run in a child started under a locale, as the program starts: the values go to `folder`/values.txt.
void writeDialogValues(const QString& folder)
{
    platform::installQtTranslation(*qApp, QLocale::system());
    const QString picture = folder + QStringLiteral("/霁岩体检报告.png");
    QFile file(picture);
    // A fixed time: the children that are compared run at different moments.
    if (!file.open(QIODevice::WriteOnly) || file.write("\x89PNG\r\n\x1a\n") != 8 || !file.flush() ||
        !file.setFileTime(QDateTime::fromSecsSinceEpoch(1797548466, Qt::UTC), QFileDevice::FileModificationTime))
        std::_Exit(2);
    file.close();
    // A type whose name the shared MIME data gives in German and English but not in Chinese: where
    // the locale has none, the name comes from the languages Qt reads.
    const QString texture = folder + QStringLiteral("/纹理.astc");
    if (!QFile(texture).open(QIODevice::WriteOnly)) std::_Exit(2);
    QFileDialog dialog(nullptr, QStringLiteral("存储为图片…"), folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) std::_Exit(3);
    // The folder is read on a thread of the dialog's model.
    QModelIndex row, textureRow;
    for (int wait = 0; wait < 1000 && !(row.isValid() && textureRow.isValid()); ++wait) {
        QTest::qWait(10);
        for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i) {
            const QModelIndex name = view->model()->index(i, 0, view->rootIndex());
            if (name.data().toString() == QFileInfo(picture).fileName()) row = name;
            if (name.data().toString() == QFileInfo(texture).fileName()) textureRow = name;
        }
    }
    if (!row.isValid() || !textureRow.isValid()) std::_Exit(4);
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    if (!lookIn) std::_Exit(3);
    QFile values(folder + QStringLiteral("/values.txt"));
    if (!values.open(QIODevice::WriteOnly)) std::_Exit(5);
    values.write((row.siblingAtColumn(2).data().toString() + QStringLiteral(", ") + textureRow.siblingAtColumn(2).data().toString() +
                  u'\n' + row.siblingAtColumn(3).data().toString() + u'\n' + lookIn->text() + QStringLiteral(", ") +
                  view->model()->headerData(0, Qt::Horizontal).toString())
                     .toUtf8());
}

DialogValues dialogValuesUnder(const char* settings)
{
    QFile values(testenv::runUnderLocale(settings, writeDialogValues) + QStringLiteral("/values.txt"));
    if (!values.open(QIODevice::ReadOnly)) return {};
    const QStringList lines = QString::fromUtf8(values.readAll()).split(u'\n');
    return {lines.value(0), lines.value(1), lines.value(2)};
}

struct DialogRow {
    const char* name;
    const char* settings;
    bool chineseType;
    bool chineseDate;
    bool chineseTexts;  // the dialog's own, from Qt's translation
};

void PrintTo(const DialogRow& row, std::ostream* os) { *os << row.settings; }

class FileDialogUnderLocale : public ::testing::TestWithParam<DialogRow> {};

// The program reads a C or POSIX locale as Chinese, and so does the save dialog: its texts, file types
// and dates read as under zh_CN, where otherwise they would be English among Chinese labels, whatever
// LANGUAGE lists. A category that names a language keeps it, and messages that name one take
// LANGUAGE's first choice.
TEST_P(FileDialogUnderLocale, TextsTypesAndDatesFollowTheProgramsLanguage)
{
    const DialogRow row = GetParam();
    if (const QStringList missing = testenv::missingLocales(row.settings); !missing.isEmpty())
        GTEST_SKIP() << "locale not installed (scripts/setup.sh makes it): " << missing.join(u' ').toStdString();
    if (!testenv::missingLocales("LANG=zh_CN.UTF-8 LANG=de_DE.UTF-8").isEmpty())
        GTEST_SKIP() << "the zh_CN and de_DE locales are not installed (scripts/setup.sh makes them)";

    // (Nothing may return between the children: a child runs this body up to its own start.)
    const DialogValues chinese = dialogValuesUnder("LANG=zh_CN.UTF-8");
    const DialogValues german = dialogValuesUnder("LANG=de_DE.UTF-8");
    const DialogValues shown = dialogValuesUnder(row.settings);
    ASSERT_FALSE(chinese.type.isEmpty() || chinese.date.isEmpty() || chinese.texts.isEmpty());
    // The two differ in each, so each comparison below tells them apart.
    ASSERT_NE(chinese.type, german.type);
    ASSERT_NE(chinese.date, german.date);
    ASSERT_NE(chinese.texts, german.texts);
    EXPECT_EQ(shown.type.toStdString(), (row.chineseType ? chinese : german).type.toStdString());
    EXPECT_EQ(shown.date.toStdString(), (row.chineseDate ? chinese : german).date.toStdString());
    EXPECT_EQ(shown.texts.toStdString(), (row.chineseTexts ? chinese : german).texts.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    QtTranslation, FileDialogUnderLocale,
    ::testing::Values(DialogRow{"C", "LANG=C", true, true, true}, DialogRow{"C_UTF8", "LANG=C.UTF-8", true, true, true},
                      DialogRow{"POSIX", "LANG=POSIX", true, true, true}, DialogRow{"nothing_set", "LANG=", true, true, true},
                      DialogRow{"C_for_all_over_de_DE", "LANG=de_DE.UTF-8 LC_ALL=C", true, true, true},
                      DialogRow{"de_DE", "LANG=de_DE.UTF-8", false, false, false},
                      DialogRow{"C_with_de_DE_dates", "LANG=C LC_TIME=de_DE.UTF-8", true, false, true},
                      DialogRow{"C_with_German_first", "LANG=C LANGUAGE=de_DE:de", true, true, true},
                      DialogRow{"C_with_English_first", "LANG=C LANGUAGE=en_US:en", true, true, true},
                      DialogRow{"C_UTF8_with_German_first", "LANG=C.UTF-8 LANGUAGE=de_DE:de", true, true, true},
                      DialogRow{"C_UTF8_with_English_first", "LANG=C.UTF-8 LANGUAGE=en_US:en", true, true, true},
                      DialogRow{"POSIX_with_German_first", "LANG=POSIX LANGUAGE=de_DE:de", true, true, true},
                      DialogRow{"POSIX_with_English_first", "LANG=POSIX LANGUAGE=en_US:en", true, true, true},
                      DialogRow{"nothing_set_with_German_first", "LANG= LANGUAGE=de_DE:de", true, true, true},
                      DialogRow{"nothing_set_with_English_first", "LANG= LANGUAGE=en_US:en", true, true, true},
                      // The messages decide whether LANGUAGE counts; the dates follow their own category.
                      DialogRow{"C_messages_over_de_DE_with_German_first", "LANG=de_DE.UTF-8 LC_MESSAGES=C LANGUAGE=de_DE:de", true,
                                false, true},
                      DialogRow{"zh_CN_with_German_first", "LANG=zh_CN.UTF-8 LANGUAGE=de_DE:de", false, true, false}),
    [](const ::testing::TestParamInfo<DialogRow>& info) { return std::string(info.param.name); });

}  // namespace
