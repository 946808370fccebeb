#include "platform/QtTranslation.h"
#include "ui/kit/OpenFileDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTranslator>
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
