#include "ui/iphone/IPhoneCheckArchiveView.h"
#include "ui/kit/Confirmation.h"

#include "platform/Text.h"
#include "ui/iphone/IPhoneCheckWidgets.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Paragraph.h"
#include "ui/WindowPlace.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

using namespace iphonecheck;
using iphone::IPhoneCheckArchiveRecord;

namespace {

TextLabel* label(const QString& text, TextStyle style, const QColor& color, QWidget* parent, bool wrap = false)
{
    auto* l = new TextLabel(text, style, parent);
    if (color.isValid()) l->setColor(color);
    l->setWordWrap(wrap);
    return l;
}

// A record's title or its model as the phone named it: either may be one long word, so it breaks
// anywhere, in at most two lines.
Paragraph* twoLineHeading(const QString& name, QWidget* parent)
{
    auto* heading = new Paragraph(name, textFont(TextStyle::headline), colors::primaryText, parent);
    heading->setMaximumLines(2);
    return heading;
}

TextLabel* semibold(const QString& text, TextStyle style, const QColor& color, QWidget* parent, bool wrap = false)
{
    TextLabel* l = label(text, style, color, parent, wrap);
    l->setTextStyle(style, QFont::DemiBold);
    return l;
}

// The symbol and the text side by side, the symbol on the text's first line.
QWidget* symbolLabel(const QString& symbol, TextLabel* text, const QColor& tint, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const int size = QFontMetrics(text->font()).height() - 2;
    layout->addWidget(new SymbolImage(symbol, size, tint, row), 0, Qt::AlignTop);
    text->setParent(row);
    layout->addWidget(text, 1);
    return row;
}

// A pop-up picker that shortens a long choice with an ellipsis instead of cutting it off.
class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
        opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, field.width() - 4);
        p.drawControl(QStyle::CE_ComboBoxLabel, opt);
    }
};

QListWidget* makeList(QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("archive.list"));
    list->setAccessibleName(L("有线验机档案"));
    list->setFixedWidth(220);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setFrameShape(QFrame::NoFrame);
    list->setStyleSheet(QStringLiteral("QListWidget{background:#1c1c1e;padding:6px;outline:none;}"
                                       "QListWidget::item{border-radius:6px;}"
                                       "QListWidget::item:selected{background:rgba(10,132,255,110);}"));
    return list;
}

}  // namespace

IPhoneCheckArchiveView::IPhoneCheckArchiveView(iphone::IPhoneCheckArchive& archive, OpenReportPreview preview, QWidget* parent)
    : QDialog(parent), archive_(archive), preview_(std::move(preview))
{
    setObjectName(QStringLiteral("archiveWindow"));
    setWindowTitle(L("有线验机档案"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(690, 500);
    resize(sizeHint());
    new WorkAreaKeeper(this);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Heading band.
    auto* heading = new QWidget(this);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(18, 18, 18, 18);
    headingRow->setSpacing(8);
    const QFont titleFont = textFont(TextStyle::title2, QFont::DemiBold);
    headingRow->addWidget(new SymbolImage(QStringLiteral("archivebox"), QFontMetrics(titleFont).height() - 4, colors::primaryText, heading));
    headingRow->addWidget(new TextLabel(L("有线验机档案"), titleFont, colors::primaryText, heading));
    headingRow->addStretch(1);
    auto* done = makeButton(L("完成"), false, heading);
    done->setObjectName(QStringLiteral("archive.done"));
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    headingRow->addWidget(done);
    layout->addWidget(heading);
    layout->addWidget(makeRule(Qt::Horizontal, this));

    // The archive's message, while it has one.
    errorBand_ = new QWidget(this);
    errorBand_->setObjectName(QStringLiteral("archive.error"));
    auto* errorLayout = new QVBoxLayout(errorBand_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(0);
    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(12, 12, 12, 12);
    errorRow->setSpacing(8);
    errorText_ = label(QString(), TextStyle::body, colors::systemOrange, errorBand_, true);
    errorRow->addWidget(symbolLabel(QStringLiteral("exclamationmark.circle"), errorText_, colors::systemOrange, errorBand_), 1);
    auto* retry = makeButton(L("重试"), false, errorBand_);
    retry->setObjectName(QStringLiteral("archive.retry"));
    retry->setAutoDefault(false);
    connect(retry, &QPushButton::clicked, this, [this] { archive_.load(); });
    errorRow->addWidget(retry, 0, Qt::AlignTop);
    errorLayout->addLayout(errorRow);
    errorLayout->addWidget(makeRule(Qt::Horizontal, errorBand_));
    layout->addWidget(errorBand_);

    body_ = new QStackedWidget(this);
    layout->addWidget(body_, 1);

    // No records.
    emptyView_ = new QWidget(body_);
    emptyView_->setObjectName(QStringLiteral("archive.empty"));
    auto* emptyLayout = new QVBoxLayout(emptyView_);
    emptyLayout->setSpacing(10);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new SymbolImage(QStringLiteral("archivebox"), 44, colors::secondaryText, emptyView_), 0, Qt::AlignHCenter);
    auto* emptyTitle = semibold(L("还没有有线验机档案"), TextStyle::title2, colors::primaryText, emptyView_);
    emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyTitle);
    auto* emptyText = label(L("连接 iPhone，读取结果后可手动保存至这台 Mac。"), TextStyle::body, colors::secondaryText, emptyView_, true);
    emptyText->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(emptyText);
    emptyLayout->addStretch(1);
    body_->addWidget(emptyView_);

    // The list and the detail.
    split_ = new QWidget(body_);
    auto* splitRow = new QHBoxLayout(split_);
    splitRow->setContentsMargins(0, 0, 0, 0);
    splitRow->setSpacing(0);
    list_ = makeList(split_);
    connect(list_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item) selectRecord(QUuid(item->data(Qt::UserRole).toString()));
    });
    splitRow->addWidget(list_);
    splitRow->addWidget(makeRule(Qt::Vertical, split_));
    detailArea_ = new QStackedWidget(split_);
    nothingSelected_ = label(L("选择一份验机档案"), TextStyle::body, colors::secondaryText, detailArea_);
    static_cast<QLabel*>(nothingSelected_)->setAlignment(Qt::AlignCenter);
    nothingSelected_->setObjectName(QStringLiteral("archive.nothingSelected"));
    detailArea_->addWidget(nothingSelected_);
    splitRow->addWidget(detailArea_, 1);
    body_->addWidget(split_);

    for (const IPhoneCheckArchiveRecord& record : archive_.records()) ids_.append(record.id);
    selection_ = syncSelection(selection_, ids_);
    connect(&archive_, &iphone::IPhoneCheckArchive::recordsChanged, this, &IPhoneCheckArchiveView::archiveChanged);
    connect(&archive_, &iphone::IPhoneCheckArchive::errorChanged, this, &IPhoneCheckArchiveView::refresh);
    rebuildList();
    refresh();
    rebuildDetail();
}

void IPhoneCheckArchiveView::archiveChanged()
{
    QList<QUuid> ids;
    for (const IPhoneCheckArchiveRecord& record : archive_.records()) ids.append(record.id);
    // Only a change of the records' order or set moves the selection; a rename keeps it.
    if (ids != ids_) {
        ids_ = ids;
        selection_ = syncSelection(selection_, ids_);
    }
    rebuildList();
    refresh();
    rebuildDetail();
}

void IPhoneCheckArchiveView::selectRecord(const std::optional<QUuid>& id)
{
    const ArchiveSelection next = select(selection_, id);
    if (next == selection_) return;
    selection_ = next;
    showSelectionInList();
    refresh();
    rebuildDetail();
}

void IPhoneCheckArchiveView::setComparison(const std::optional<QUuid>& id)
{
    if (selection_.comparison == id) return;
    selection_.comparison = id;
    refresh();
    rebuildDetail();
}

void IPhoneCheckArchiveView::refresh()
{
    model_ = archiveWindow(archive_.records(), archive_.error(), selection_);
    errorBand_->setVisible(model_.error.has_value());
    errorText_->setText(model_.error.value_or(QString()));
    body_->setCurrentWidget(model_.empty ? emptyView_ : split_);
}

void IPhoneCheckArchiveView::rebuildList()
{
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const IPhoneCheckArchiveRecord& record : archive_.records()) {
        auto* item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, record.id.toString());
        item->setData(Qt::AccessibleTextRole, recordTitle(record));
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(8, 5, 8, 5);
        rowLayout->setSpacing(4);
        auto* title = twoLineHeading(recordTitle(record), row);
        title->setObjectName(QStringLiteral("archive.rowTitle"));
        rowLayout->addWidget(title);
        rowLayout->addWidget(label(recordDateText(record.snapshot.date), TextStyle::caption, colors::secondaryText, row));
        row->setFixedWidth(200);
        item->setSizeHint(QSize(200, row->heightForWidth(200)));
        list_->setItemWidget(item, row);
    }
    showSelectionInList();
}

void IPhoneCheckArchiveView::showSelectionInList()
{
    const QSignalBlocker blocker(list_);
    const QString id = selection_.selection ? selection_.selection->toString() : QString();
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->data(Qt::UserRole).toString() != id) continue;
        list_->setCurrentRow(i);
        return;
    }
    list_->setCurrentRow(-1);
}

void IPhoneCheckArchiveView::rebuildDetail()
{
    if (detail_) {
        // Out of the window at once; deleted later, as the call may come from one of its own controls.
        detailArea_->removeWidget(detail_);
        detail_->hide();
        detail_->setParent(nullptr);
        detail_->deleteLater();
    }
    if (!model_.detail) {
        detailArea_->setCurrentWidget(nothingSelected_);
        return;
    }
    detail_ = makeDetail(*model_.detail);
    detailArea_->addWidget(detail_);
    detailArea_->setCurrentWidget(detail_);
}

QWidget* IPhoneCheckArchiveView::makeDetail(const ArchiveDetail& detail)
{
    auto* area = new QWidget(detailArea_);
    area->setObjectName(QStringLiteral("archive.detail"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Heading: the title with the record's menu, then the comparison picker.
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(16, 16, 16, 16);
    heading->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* title = new Paragraph(detail.title, textFont(TextStyle::title3, QFont::DemiBold), colors::primaryText, area);
    title->setObjectName(QStringLiteral("archive.title"));
    title->setMaximumLines(2);
    titleRow->addWidget(title, 1, Qt::AlignTop);
    auto* actions = new QToolButton(area);
    actions->setObjectName(QStringLiteral("archive.actions"));
    actions->setAccessibleName(L("档案操作"));
    actions->setToolTip(L("档案操作"));
    actions->setIcon(symbolIcon(QStringLiteral("ellipsis.circle"), colors::primaryText));
    actions->setIconSize(QSize(20, 20));
    actions->setPopupMode(QToolButton::InstantPopup);
    actions->setAutoRaise(true);
    actions->setStyleSheet(QStringLiteral("QToolButton{border:none;} QToolButton::menu-indicator{image:none;}"));
    auto* menu = new QMenu(actions);
    menu->addAction(L("重命名档案"), this, &IPhoneCheckArchiveView::startRename);
    QAction* remove = menu->addAction(L("删除"), this, &IPhoneCheckArchiveView::startDelete);
    remove->setObjectName(QStringLiteral("archive.delete"));
    actions->setMenu(menu);
    titleRow->addWidget(actions, 0, Qt::AlignTop);
    heading->addLayout(titleRow);
    if (detail.pickerHint) {
        auto* hint = label(*detail.pickerHint, TextStyle::caption, colors::secondaryText, area, true);
        hint->setObjectName(QStringLiteral("archive.pickerHint"));
        heading->addWidget(hint);
    } else {
        auto* pickerRow = new QHBoxLayout;
        pickerRow->setSpacing(8);
        pickerRow->addWidget(label(L("对比档案"), TextStyle::body, colors::primaryText, area));
        auto* picker = new ElidingComboBox(area);
        picker->setObjectName(QStringLiteral("archive.picker"));
        picker->setAccessibleName(L("对比档案"));
        picker->setFont(textFont(TextStyle::body));
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(12);
        picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (const PickerOption& option : detail.options)
            picker->addItem(option.text, option.id ? option.id->toString() : QString());
        picker->setCurrentIndex(detail.currentOption);
        connect(picker, &QComboBox::activated, this, [this, options = detail.options](int index) {
            if (index >= 0 && index < int(options.size())) setComparison(options[size_t(index)].id);
        });
        pickerRow->addWidget(picker, 1);
        heading->addLayout(pickerRow);
    }
    layout->addLayout(heading);
    layout->addWidget(makeRule(Qt::Horizontal, area));

    // The report.
    auto* scroll = new ScrollPage(area);
    auto* report = new QWidget;
    report->setObjectName(QStringLiteral("archive.report"));
    auto* body = new QVBoxLayout(report);
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(10);
    if (!detail.earlier) {
        body->addWidget(twoLineHeading(detail.later.modelName, report));
        body->addWidget(label(detail.later.date, TextStyle::caption, colors::secondaryText, report));
    } else {
        auto* columns = new QHBoxLayout;
        columns->setSpacing(12);
        auto addColumn = [&](const QString& headingText, const SnapshotHeading& snapshot) {
            auto* columnLayout = new QVBoxLayout;
            columnLayout->setSpacing(4);
            columnLayout->addWidget(semibold(headingText, TextStyle::caption, colors::secondaryText, report));
            columnLayout->addWidget(twoLineHeading(snapshot.modelName, report));
            columnLayout->addWidget(label(snapshot.date, TextStyle::caption, colors::primaryText, report));
            columns->addLayout(columnLayout, 1);
        };
        addColumn(L("较早记录"), *detail.earlier);
        addColumn(L("较新记录"), detail.later);
        body->addLayout(columns);
        if (detail.differentModels) {
            auto* note = symbolLabel(QStringLiteral("info.circle"),
                                     label(L("两份记录来自不同机型。"), TextStyle::caption, colors::systemOrange, report, true),
                                     colors::systemOrange, report);
            note->setObjectName(QStringLiteral("archive.differentModels"));
            body->addWidget(note);
        }
        body->addWidget(label(L("请确认两份记录来自同一台设备。未读取的字段不用于判断变化。"), TextStyle::caption,
                              colors::secondaryText, report, true));
    }
    for (size_t i = 0; i < detail.rows.size(); ++i) {
        const DetailRow& row = detail.rows[i];
        body->addWidget(makeRule(Qt::Horizontal, report));
        if (!detail.earlier) {
            auto* info = new InfoRow(row.title, row.later, std::nullopt, report);
            info->setObjectName(QStringLiteral("archive.row%1").arg(i));
            body->addWidget(info);
            continue;
        }
        auto* cell = new QWidget(report);
        cell->setObjectName(QStringLiteral("archive.row%1").arg(i));
        cell->setAccessibleName(row.title + QStringLiteral("，") + row.earlier + QStringLiteral("，") + row.later);
        auto* cellLayout = new QVBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(6);
        cellLayout->addWidget(label(row.title, TextStyle::caption, colors::secondaryText, cell, true));
        auto* values = new QHBoxLayout;
        values->setSpacing(12);
        auto* before = label(row.earlier, TextStyle::body, colors::primaryText, cell, true);
        before->setObjectName(QStringLiteral("earlier"));
        auto* after = row.changed ? semibold(row.later, TextStyle::body, color(Palette::blue), cell, true)
                                  : label(row.later, TextStyle::body, colors::primaryText, cell, true);
        after->setObjectName(QStringLiteral("later"));
        values->addWidget(before, 1, Qt::AlignTop);
        values->addWidget(after, 1, Qt::AlignTop);
        cellLayout->addLayout(values);
        body->addWidget(cell);
    }
    body->addSpacing(6);
    body->addWidget(label(L("结果通过数据线读取。未读取不代表正常。日志仅反映设备保留的记录，无法据此确认故障原因或零件是否原装。"),
                          TextStyle::caption, colors::secondaryText, report, true));
    body->addStretch(1);
    scroll->setContent(report);
    layout->addWidget(scroll, 1);
    layout->addWidget(makeRule(Qt::Horizontal, area));

    // Actions.
    auto* actionBand = new QHBoxLayout;
    actionBand->setContentsMargins(14, 14, 14, 14);
    actionBand->addStretch(1);
    auto* pdf = makeButton(L("预览 PDF 报告"), QStringLiteral("doc.text"), true, area);
    pdf->setObjectName(QStringLiteral("archive.preview"));
    pdf->setAutoDefault(false);
    connect(pdf, &QPushButton::clicked, this, &IPhoneCheckArchiveView::previewReport);
    actionBand->addWidget(pdf);
    layout->addLayout(actionBand);
    return area;
}

void IPhoneCheckArchiveView::startRename()
{
    const IPhoneCheckArchiveRecord* record = findRecord(archive_.records(), selection_.selection);
    if (!record) return;
    renaming_ = *record;

    Confirmation ask{L("重命名档案"), {}, L("保存")};
    ask.destructive = false;
    ask.field = L("档案名称（可选）");
    ask.fieldText = record->label.value_or(QString());
    ConfirmationDialog* dialog = askForText(this, ask, [this](std::optional<QString> label) {
        if (label) confirmRename(*label);
        renaming_.reset();
    });
    dialog->setObjectName(QStringLiteral("archive.renameDialog"));
    dialog->field()->setObjectName(QStringLiteral("archive.renameField"));
    dialog->cancelButton()->setObjectName(QStringLiteral("archive.renameCancel"));
    dialog->actionButton()->setObjectName(QStringLiteral("archive.renameSave"));
}

void IPhoneCheckArchiveView::confirmRename(const QString& label)
{
    if (!renaming_) return;
    const QUuid id = renaming_->id;
    renaming_.reset();
    archive_.rename(id, label);
}

void IPhoneCheckArchiveView::startDelete()
{
    const IPhoneCheckArchiveRecord* record = findRecord(archive_.records(), selection_.selection);
    if (!record) return;
    deleting_ = *record;
    ConfirmationDialog* dialog = confirm(this, Confirmation{L("删除这份档案？"), {}, L("删除")}, [this](bool acted) {
        if (acted) confirmDelete();
        deleting_.reset();
    });
    dialog->setObjectName(QStringLiteral("archive.deleteDialog"));
    dialog->cancelButton()->setObjectName(QStringLiteral("archive.deleteCancel"));
    dialog->actionButton()->setObjectName(QStringLiteral("archive.deleteConfirm"));
}

void IPhoneCheckArchiveView::confirmDelete()
{
    if (!deleting_) return;
    const QUuid id = deleting_->id;
    deleting_.reset();
    archive_.remove(id);
}

void IPhoneCheckArchiveView::previewReport()
{
    if (!model_.detail || !preview_) return;
    preview_(this, model_.detail->pair);
}

}  // namespace ui
