#include "ui/Theme.h"
#include "ui/kit/Confirmation.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using ui::breakBetweenClauses;

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// Lines end only after punctuation or a space, and hold as many whole clauses as fit.
TEST(Confirmation, BreaksOnlyBetweenClauses)
{
    const QFontMetricsF fm(ui::textFont(ui::TextStyle::body));
    const QString a = u("只会删除霁岩记录的曲线数据，"), b = u("不影响其他内容。");
    struct Case {
        QString text;
        qreal width;
        QString lines;
    };
    const Case cases[] = {
        {a + b, fm.horizontalAdvance(a + b) + 1, a + b},
        {a + b, fm.horizontalAdvance(a) + 1, a + "\n" + b},
        // A clause wider than the column stays whole (the label wraps it on its own).
        {a + b, fm.horizontalAdvance(u("只会")), a + "\n" + b},
        {u("Apple「健康」中的记录会保留。"), fm.horizontalAdvance(u("Apple「健康」中")), u("Apple「健康」\n中的记录会保留。")},
        // Closing marks stay with their clause; a space is a place to break.
        {u("已导入（共 3 份）。下一步"), fm.horizontalAdvance(u("已导入（共 3 份）。")) + 1, u("已导入（共 3 份）。\n下一步")},
        {u("第一行\n第二行"), 1000, u("第一行\n第二行")},
    };
    for (const Case& c : cases) EXPECT_EQ(breakBetweenClauses(c.text, fm, c.width), c.lines) << c.lines.toStdString();
}

// The dialog is as wide as its widest clause: no line of its texts is wrapped by the label.
TEST(Confirmation, DialogFitsItsClauses)
{
    const ui::Confirmation asks[] = {
        {u("清除全部历史数据？"), u("只会删除霁岩记录的曲线数据，不影响其他内容。"), u("清除")},
        {u("聆听报告"), u("无法读取健康导出文件。请重新从「健康」导出 ZIP，或选择其中的 XML。"), {}},
        {u("删除这份档案？"), {}, u("删除")},
    };
    for (const ui::Confirmation& ask : asks) {
        ui::ConfirmationDialog dialog(ask);
        dialog.show();
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            const QFontMetricsF fm(label->font());
            for (const QString& line : label->text().split(u'\n'))
                EXPECT_LE(fm.horizontalAdvance(line), label->width()) << line.toStdString();
            EXPECT_EQ(label->text().remove(u'\n'), label == dialog.findChild<QLabel*>(QStringLiteral("confirmation.title"))
                                                       ? ask.title
                                                       : ask.message);
        }
        EXPECT_EQ(dialog.windowTitle(), ask.title + u(" — 霁岩"));
        EXPECT_EQ(dialog.actionButton() != nullptr, !ask.action.isEmpty());
    }
}

// The safe button is the default; the destructive one is red, a plain action is not.
TEST(Confirmation, SafeDefaultAndRedAction)
{
    for (bool destructive : {true, false}) {
        ui::Confirmation ask{u("清除这条线路的测速记录？"), {}, u("清除")};
        ask.destructive = destructive;
        bool acted = true;
        int answers = 0;
        QPointer<ui::ConfirmationDialog> dialog = ui::confirm(nullptr, ask, [&](bool a) {
            acted = a;
            ++answers;
        });
        EXPECT_TRUE(dialog->cancelButton()->isDefault());
        EXPECT_EQ(dialog->actionButton()->palette().color(QPalette::ButtonText) == ui::colors::systemRed, destructive);
        QTest::keyClick(dialog, Qt::Key_Return);
        EXPECT_EQ(answers, 1);
        EXPECT_FALSE(acted);

        dialog = ui::confirm(nullptr, ask, [&](bool a) {
            acted = a;
            ++answers;
        });
        dialog->actionButton()->click();
        EXPECT_EQ(answers, 2);
        EXPECT_TRUE(acted);
    }
}

// A question that asks for a name takes what was typed on Return, and nothing on Escape or "取消".
TEST(Confirmation, AFieldAnswersWithItsText)
{
    enum class Way { returnInField, escape, cancel };
    struct Case {
        Way way;
        std::optional<QString> answer;
    };
    for (const Case& c : {Case{Way::returnInField, u("新名字")}, Case{Way::escape, std::nullopt}, Case{Way::cancel, std::nullopt}}) {
        ui::Confirmation ask{u("重命名档案"), {}, u("保存")};
        ask.destructive = false;
        ask.field = u("档案名称（可选）");
        ask.fieldText = u("旧名字");
        int answers = 0;
        std::optional<QString> answer = u("unanswered");
        QPointer<ui::ConfirmationDialog> dialog = ui::askForText(nullptr, ask, [&](std::optional<QString> text) {
            answer = text;
            ++answers;
        });
        ASSERT_TRUE(dialog->field());
        EXPECT_EQ(dialog->field()->text(), u("旧名字"));
        EXPECT_EQ(dialog->field()->placeholderText(), ask.field);
        EXPECT_TRUE(dialog->actionButton()->isDefault());
        EXPECT_NE(dialog->actionButton()->palette().color(QPalette::ButtonText), ui::colors::systemRed);
        dialog->field()->setText(u("新名字"));
        switch (c.way) {
        case Way::returnInField: QTest::keyClick(dialog->field(), Qt::Key_Return); break;
        case Way::escape: QTest::keyClick(dialog->field(), Qt::Key_Escape); break;
        case Way::cancel: dialog->cancelButton()->click(); break;
        }
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(answer, c.answer);
    }
}
