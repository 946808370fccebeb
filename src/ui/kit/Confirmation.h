#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace ui {

// A question asked before an action, or an alert with one button. Every dialog of the program asks
// through here, so the buttons stand in one order (the safe one first, the action at the right edge),
// Return and Escape always take the safe way and the dialogs look alike.
struct Confirmation {
    QString title;    // the question; also the window title before " — 霁岩"
    QString message;  // may be empty
    QString action;   // the button that acts; empty for an alert
    QString cancel = QStringLiteral("取消");
    bool destructive = true;  // the action is drawn red
    // A text field under the message (a name to give) with this placeholder, starting with `fieldText`.
    // Such a question keeps nothing from being lost, so its action is the default: Return takes what
    // was typed, Escape still cancels.
    std::optional<QString> field = std::nullopt;
    QString fieldText = QString();
};

// "<title> — 霁岩": the one pattern of every dialog's window title.
QString dialogWindowTitle(const QString& title);

// The text with line breaks put only after punctuation or a space, each line at most `width` wide
// where a clause fits at all (a longer clause is left to wrap on its own).
QString breakBetweenClauses(const QString& text, const QFontMetricsF& metrics, qreal width);
// The text column's width: the widest paragraph of the texts, kept within the dialog's bounds (a
// longer one breaks between clauses).
int confirmationTextWidth(const QStringList& texts, const QList<QFont>& fonts);

class ConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmationDialog(const Confirmation& confirmation, QWidget* parent = nullptr);

    // Absent for an alert.
    QPushButton* actionButton() const { return action_; }
    // The safe button: the default unless there is a field, always what Escape means.
    QPushButton* cancelButton() const { return cancel_; }
    // Absent unless the confirmation asks for a text.
    QLineEdit* field() const { return field_; }
    bool acted() const { return acted_; }
    const Confirmation& confirmation() const { return confirmation_; }

private:
    Confirmation confirmation_;
    QPushButton* action_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLineEdit* field_ = nullptr;
    bool acted_ = false;
};

// Opens the dialog window-modal without a nested event loop. `answered` runs once after it closed,
// with whether the action button was chosen. The dialog deletes itself when closed.
ConfirmationDialog* confirm(QWidget* parent, const Confirmation& confirmation, std::function<void(bool)> answered);
// A confirmation with a field: `answered` runs once after it closed, with the text as typed when the
// action was chosen, else with nothing.
ConfirmationDialog* askForText(QWidget* parent, const Confirmation& confirmation,
                               std::function<void(std::optional<QString>)> answered);
// An alert: only `button`, which closes it.
ConfirmationDialog* alert(QWidget* parent, const QString& title, const QString& message, const QString& button,
                          std::function<void()> closed);

}  // namespace ui
