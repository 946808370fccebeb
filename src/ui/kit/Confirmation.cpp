#include "ui/kit/Confirmation.h"

#include "ui/Theme.h"
#include "ui/kit/TextLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace ui {

namespace {

// Narrow enough for a short question to look like a dialog, wide enough that a sentence of a long
// message stays on one line.
const int kMinTextWidth = 300, kMaxTextWidth = 460;

bool endsClause(QChar c)
{
    static const QString marks = QStringLiteral("，。、；：！？…）」』》,.;:!?) ");
    return marks.contains(c);
}

// Pieces a line may end after: each runs up to and including its punctuation (closing marks that
// follow stay with it).
QStringList clauses(const QString& paragraph)
{
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        piece += paragraph[i];
        const bool atEnd = endsClause(paragraph[i]) && (i + 1 == paragraph.size() || !endsClause(paragraph[i + 1]));
        if (atEnd) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty()) pieces << piece;
    return pieces;
}

TextLabel* textLabel(const QString& text, const QFont& font, const QColor& color, int width, QWidget* parent)
{
    auto* label = new TextLabel(breakBetweenClauses(text, QFontMetricsF(font), width), font, color, parent);
    label->setWordWrap(true);
    label->setFixedWidth(width);
    return label;
}

}  // namespace

QString dialogWindowTitle(const QString& title) { return title + QStringLiteral(" — 霁岩"); }

QString breakBetweenClauses(const QString& text, const QFontMetricsF& metrics, qreal width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& piece : clauses(paragraph)) {
            if (!line.isEmpty() && metrics.horizontalAdvance(line + piece.trimmed()) > width) {
                lines << line.trimmed();
                line.clear();
            }
            line += piece;
        }
        lines << line.trimmed();
    }
    return lines.join(u'\n');
}

int confirmationTextWidth(const QStringList& texts, const QList<QFont>& fonts)
{
    qreal widest = 0;
    for (qsizetype i = 0; i < texts.size() && i < fonts.size(); ++i) {
        const QFontMetricsF metrics(fonts[i]);
        for (const QString& paragraph : texts[i].split(u'\n')) widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    }
    return std::clamp(int(std::ceil(widest)) + 2, kMinTextWidth, kMaxTextWidth);
}

ConfirmationDialog::ConfirmationDialog(const Confirmation& confirmation, QWidget* parent)
    : QDialog(parent), confirmation_(confirmation)
{
    setWindowTitle(dialogWindowTitle(confirmation.title));
    const QFont titleFont = textFont(TextStyle::headline, QFont::DemiBold);
    const QFont messageFont = textFont(TextStyle::body);
    const int width = confirmationTextWidth({confirmation.title, confirmation.message}, {titleFont, messageFont});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(8);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* title = textLabel(confirmation.title, titleFont, colors::primaryText, width, this);
    title->setObjectName(QStringLiteral("confirmation.title"));
    layout->addWidget(title);
    if (!confirmation.message.isEmpty()) {
        auto* message = textLabel(confirmation.message, messageFont, colors::secondaryText, width, this);
        message->setObjectName(QStringLiteral("confirmation.message"));
        layout->addWidget(message);
    }
    if (confirmation.field) {
        layout->addSpacing(4);
        field_ = new QLineEdit(confirmation.fieldText, this);
        field_->setObjectName(QStringLiteral("confirmation.field"));
        field_->setPlaceholderText(*confirmation.field);
        field_->setFixedWidth(width);
        layout->addWidget(field_);
    }
    layout->addSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    cancel_ = new QPushButton(confirmation.cancel, this);
    cancel_->setObjectName(QStringLiteral("confirmation.cancel"));
    cancel_->setMinimumWidth(88);
    buttons->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    if (!confirmation.action.isEmpty()) {
        action_ = new QPushButton(confirmation.action, this);
        action_->setObjectName(QStringLiteral("confirmation.action"));
        action_->setMinimumWidth(88);
        // Return goes to the default button even while the action has the focus.
        action_->setAutoDefault(false);
        if (confirmation.destructive) {
            QPalette palette = action_->palette();
            palette.setColor(QPalette::ButtonText, colors::systemRed);
            action_->setPalette(palette);
        }
        buttons->addWidget(action_);
        connect(action_, &QPushButton::clicked, this, [this] {
            acted_ = true;
            accept();
        });
    }
    QPushButton* byDefault = field_ && action_ ? action_ : cancel_;
    byDefault->setAutoDefault(true);
    byDefault->setDefault(true);
    layout->addLayout(buttons);
    setFocusProxy(field_ ? static_cast<QWidget*>(field_) : cancel_);
}

namespace {

// Opens the dialog window-modal without a nested event loop; `closed` runs once after it closed.
ConfirmationDialog* present(QWidget* parent, const Confirmation& confirmation,
                            std::function<void(ConfirmationDialog*)> closed)
{
    auto* dialog = new ConfirmationDialog(confirmation, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Once: a dialog on its way out can still be closed again before it is deleted.
    auto once = std::make_shared<bool>(false);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, closed, once](int) {
        if (*once) return;
        *once = true;
        if (closed) closed(dialog);
    });
    dialog->open();
    dialog->focusProxy()->setFocus();
    return dialog;
}

}  // namespace

ConfirmationDialog* confirm(QWidget* parent, const Confirmation& confirmation, std::function<void(bool)> answered)
{
    return present(parent, confirmation, [answered](ConfirmationDialog* dialog) {
        if (answered) answered(dialog->acted());
    });
}

ConfirmationDialog* askForText(QWidget* parent, const Confirmation& confirmation,
                               std::function<void(std::optional<QString>)> answered)
{
    Confirmation asked = confirmation;
    if (!asked.field) asked.field = QString();
    return present(parent, asked, [answered](ConfirmationDialog* dialog) {
        if (answered) answered(dialog->acted() ? std::optional(dialog->field()->text()) : std::nullopt);
    });
}

ConfirmationDialog* alert(QWidget* parent, const QString& title, const QString& message, const QString& button,
                          std::function<void()> closed)
{
    Confirmation confirmation;
    confirmation.title = title;
    confirmation.message = message;
    confirmation.cancel = button;
    return confirm(parent, confirmation, [closed](bool) {
        if (closed) closed();
    });
}

}  // namespace ui
