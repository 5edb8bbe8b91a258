#include "ListFormBase.h"

#include "Dataset.h"
#include "DateText.h"
#include "EditFormBase.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "FooterRow.h"
#include "GridExport.h"
#include "GridReport.h"
#include "Icons.h"
#include "Inputs.h"
#include "Looks.h"
#include "Messages.h"
#include "SearchPanel.h"
#include "StepProgress.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int ToolPanelWidth = 161;

QString &layoutFile()
{
    static QString path;
    return path;
}

QString heldWhy()
{
    return QStringLiteral("ใช้ได้เมื่ออ่านข้อมูลเสร็จหรือยกเลิกการอ่านแล้ว");
}

// The tool panel's contents ask for the panel's width, so the docking site gives it that
// from the start.
class NavBar : public QWidget
{
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return QSize(ToolPanelWidth, QWidget::sizeHint().height()); }
};

struct ActionSpec
{
    TListForm::ActionKind kind;
    const char *name;
    Icon icon;
    QKeySequence::StandardKey standardKey;
    QKeyCombination key;
};
constexpr ActionSpec actionSpecs[] = {
    {TListForm::ActionKind::Add, "ActAdd", Icon::Add, QKeySequence::UnknownKey, Qt::Key_Insert},
    {TListForm::ActionKind::Edit, "ActEdit", Icon::Edit, QKeySequence::UnknownKey, Qt::Key_F2},
    {TListForm::ActionKind::Delete, "ActDelete", Icon::Delete, QKeySequence::UnknownKey, Qt::Key_Delete},
    {TListForm::ActionKind::Close, "ActClose", Icon::Close, QKeySequence::UnknownKey, QKeyCombination()},
    {TListForm::ActionKind::Search, "ActSearch", Icon::Search, QKeySequence::UnknownKey,
     Qt::CTRL | Qt::Key_D},
    {TListForm::ActionKind::Export, "ActExport", Icon::Export, QKeySequence::UnknownKey,
     Qt::CTRL | Qt::Key_E},
    {TListForm::ActionKind::Print, "ActPrint", Icon::Print, QKeySequence::Print, QKeyCombination()},
    {TListForm::ActionKind::Pdf, "ActPdf", Icon::Pdf, QKeySequence::UnknownKey, QKeyCombination()},
};

// A key as the entry's tooltip names it: in full, as printed on the keyboard.
QString keyName(const QKeySequence &key)
{
    if (key == QKeySequence(Qt::Key_Insert)) return QStringLiteral("Insert");
    if (key == QKeySequence(Qt::Key_Delete)) return QStringLiteral("Delete");
    return key.toString(QKeySequence::NativeText);
}
} // namespace

TListForm::TListForm(QWidget *parent) : QDialog(parent)
{
    setModal(true);
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(Looks::tahoma(11));

    // The docking site needs a main window; it lives inside the dialog.
    m_main = new QMainWindow(this);
    // QMainWindow always makes itself a window; here it is a plain child.
    m_main->setWindowFlags(Qt::Widget);
    m_main->setObjectName(QStringLiteral("DockSite"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_main);

    m_container = new QWidget(m_main);
    m_container->setObjectName(QStringLiteral("LayoutContainer"));
    m_container->setAttribute(Qt::WA_StyledBackground, true);
    Looks::apply(m_container, QStringLiteral("Office2010Black"));
    m_containerLayout = new QVBoxLayout(m_container);
    m_containerLayout->setContentsMargins(8, 8, 8, 8);
    m_containerLayout->setSpacing(6);
    m_gridCaption = new QLabel(m_container);
    m_gridCaption->setObjectName(QStringLiteral("GridCaption"));
    styleCaption(m_gridCaption);
    m_gridCaption->setVisible(false);
    m_grid = new Grid(m_container);
    Looks::apply(m_grid, QStringLiteral("Black"));
    m_gridCaption->setBuddy(m_grid->view());
    m_containerLayout->addWidget(m_gridCaption);
    m_containerLayout->addWidget(m_grid, 1);

    // Under the rows while a long step runs: what it has done, and the way to stop.
    m_step = new StepProgress(m_container);
    connect(m_step, &StepProgress::shownChanged, this, &TListForm::setActionsHeld);
    connect(m_step, &StepProgress::finished, this, &TListForm::closeIfAsked);
    // A sort or search asked for meanwhile runs once the step that started this one returned.
    connect(m_step, &StepProgress::finished, m_grid, &Grid::runPendingSteps, Qt::QueuedConnection);
    m_banner = StepProgress::partialBanner(m_container);
    m_containerLayout->addWidget(m_step);
    m_containerLayout->addWidget(m_banner);
    m_main->setCentralWidget(m_container);

    m_dock = new QDockWidget(QStringLiteral("เครื่องมือ"), m_main);
    m_dock->setObjectName(QStringLiteral("ToolPanel"));
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_dock->setAllowedAreas(Qt::RightDockWidgetArea);
    m_navBar = new NavBar(m_dock);
    m_navBar->setObjectName(QStringLiteral("NavBar"));
    m_navBar->setAttribute(Qt::WA_StyledBackground, true);
    m_navBar->setAccessibleName(QStringLiteral("เครื่องมือ"));
    Looks::apply(m_navBar, QStringLiteral("Blue"));
    m_navLayout = new QVBoxLayout(m_navBar);
    m_navLayout->setContentsMargins(4, 4, 4, 4);
    m_navLayout->setSpacing(2);
    m_navLayout->addStretch(1);
    m_dock->setWidget(m_navBar);
    m_main->addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_main->resizeDocks({m_dock}, {ToolPanelWidth}, Qt::Horizontal);

    for (const ActionSpec &s : actionSpecs) {
        auto *a = new QAction(Icons::icon(s.icon), QString::fromLatin1(s.name), this);
        a->setObjectName(QString::fromLatin1(s.name));
        const ActionKind kind = s.kind;
        connect(a, &QAction::triggered, this, [this, kind] { run(kind); });
        if (s.standardKey != QKeySequence::UnknownKey)
            a->setShortcuts(s.standardKey);
        else if (s.key != QKeyCombination())
            a->setShortcut(QKeySequence(s.key));
        // The keys work in the whole window, whether or not the action has an entry.
        addAction(a);
        m_actions.insert(int(s.kind), a);
    }
    m_reload = new QAction(QStringLiteral("ActRefresh"), this);
    m_reload->setObjectName(QStringLiteral("ActRefresh"));
    m_reload->setShortcut(QKeySequence(Qt::Key_F5));
    connect(m_reload, &QAction::triggered, this, [this] {
        // A reload under a long step would pull the rows away from under it.
        if (!isBusy()) guarded(this, [this] { Load_Data(); });
    });
    addAction(m_reload);
    auto *find = new QAction(QStringLiteral("ActFind"), this);
    find->setObjectName(QStringLiteral("ActFind"));
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connect(find, &QAction::triggered, this, [this] {
        if (!m_grid->isSearchPanelVisible()) return;
        m_grid->searchPanel()->edit()->setFocus(Qt::ShortcutFocusReason);
        m_grid->searchPanel()->edit()->selectAll();
    });
    addAction(find);
    // Enter in the rows edits the focused row, as a double-click does.
    Inputs::onEnter(m_grid->view(), [this] { ActEditExecute(); });
    m_grid->setStatusLineVisible(true);
    // A long sort or search runs as the window's other long steps do, never beside one of them.
    m_grid->setStepRunner([this](const Grid::StepWork &work) { return runOffThread(work); },
                          [this] { return m_step->isRunning() && !isReading(); });

    connect(m_grid, &Grid::cellDoubleClicked, this, [this] { ActEditExecute(); });
    // The main window inside asks for almost nothing; every list has a size of its own.
    setClientSize(1000, 700);
}

TListForm::~TListForm() = default;

void TListForm::setClientSize(int width, int height)
{
    resize(width, height);
}

void TListForm::setDataset(Dataset *dataset)
{
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    // The read's step ends before the grid hears of it: the sort the grid then runs is no longer
    // held by the read.
    m_step->paceReads(dataset);
    m_grid->setDataset(dataset);
    if (!dataset) return;
    connect(dataset, &Dataset::aboutToReset, this, [this] {
        m_banner->hide();
        m_grid->footer()->setNote(QString());
    });
    connect(dataset, &Dataset::readFinished, this, &TListForm::onReadFinished);
}

bool TListForm::isReading() const
{
    return m_dataset && m_dataset->isReading();
}

bool TListForm::isBusy() const
{
    return m_step->isRunning() || isReading();
}

void TListForm::cancelRead()
{
    m_step->cancel();
}

void TListForm::closeIfAsked()
{
    if (!m_closeRequested) return;
    m_closeRequested = false;
    // Once the step that started the long one has returned.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool TListForm::runOffThread(const std::function<bool(const StepProgress::Report &)> &work)
{
    return m_step->runOffThread(work);
}

QString TListForm::partialText() const
{
    return m_grid->partialText();
}

void TListForm::onReadFinished()
{
    const QString partial = partialText();
    m_banner->setText(partial);
    m_banner->setVisible(!partial.isEmpty());
    if (!partial.isEmpty())
        m_grid->footer()->setNote(QStringLiteral("ยอดรวมเฉพาะ %1 รายการที่อ่านได้ก่อนยกเลิก")
                                      .arg(Grid::groupedCount(m_dataset->rowCount())));
}

void TListForm::setActionsHeld(bool held)
{
    if (held == m_actionsHeld) return;
    m_actionsHeld = held;
    if (held) {
        for (QAction *a : findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
            if (a == action(ActionKind::Close)) continue;
            m_heldEnabled.insert(a, a->isEnabled());
            a->setEnabled(false);
        }
        for (QToolButton *b : std::as_const(m_entries)) {
            if (b->isEnabled()) continue;
            m_heldTips.insert(b, b->toolTip());
            b->setToolTip(QStringLiteral("%1: %2").arg(b->text(), heldWhy()));
        }
        return;
    }
    for (auto it = m_heldEnabled.cbegin(); it != m_heldEnabled.cend(); ++it)
        it.key()->setEnabled(it.value());
    for (auto it = m_heldTips.cbegin(); it != m_heldTips.cend(); ++it)
        it.key()->setToolTip(it.value());
    m_heldEnabled.clear();
    m_heldTips.clear();
}

void TListForm::reject()
{
    if (isBusy()) {
        cancelRead();
        return;
    }
    QDialog::reject();
}

void TListForm::closeEvent(QCloseEvent *event)
{
    if (isBusy()) {
        // The read ends first; the window closes once the step that started it has returned.
        m_closeRequested = true;
        cancelRead();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TListForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_previewPainting || !m_previewPainting) return QDialog::eventFilter(watched, event);
    const bool escape =
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (event->type() != QEvent::Close && !escape) return QDialog::eventFilter(watched, event);
    cancelRead();
    event->ignore();
    return true;
}

void TListForm::setGridKind(Grid::Kind kind)
{
    m_grid->setKind(kind);
}

void TListForm::setColumns(const QList<GridColumn> &columns, const QList<GridBand> &bands)
{
    m_grid->setColumns(columns, bands);
}

void TListForm::setFooterSums(const QStringList &fields)
{
    m_grid->setFooterSums(fields);
}

void TListForm::setSearchPanelVisible(bool visible)
{
    m_grid->setSearchPanelVisible(visible);
}

void TListForm::setHeaderWidget(QWidget *widget)
{
    if (m_headerWidget == widget) return;
    if (m_headerWidget) {
        m_containerLayout->removeWidget(m_headerWidget);
        m_headerWidget->deleteLater();
    }
    m_headerWidget = widget;
    if (widget) {
        widget->setParent(m_container);
        m_containerLayout->insertWidget(0, widget);
        widget->show();
    }
}

void TListForm::setGridCaption(const QString &caption)
{
    m_gridCaption->setText(caption);
    m_gridCaption->setVisible(!caption.isEmpty());
    m_grid->view()->setAccessibleName(caption);
}

void TListForm::styleCaption(QLabel *label)
{
    // The label's own sheet wins over the container's look.
    label->setStyleSheet(
        QStringLiteral("QLabel { font-family: \"Tahoma\"; font-size: 20px; font-weight: bold;"
                       " color: white; background: transparent; }"
                       " QLabel:disabled { color: #8c8c8c; }"));
    label->setFont(Looks::tahoma(20, true));
}

QAction *TListForm::action(ActionKind kind) const
{
    return m_actions.value(int(kind));
}

void TListForm::setHandler(ActionKind kind, std::function<void()> handler)
{
    m_handlers.insert(int(kind), std::move(handler));
}

QToolButton *TListForm::addEntry(const QString &name, QAction *action, const QString &caption)
{
    auto *b = new QToolButton(m_navBar);
    b->setObjectName(name);
    const QString text = caption.isEmpty() ? action->text() : caption;
    b->setText(text);
    b->setIcon(action->icon());
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    // Reached with Tab as a toolbar's buttons are, but a click leaves the focus where it was: an
    // entry that kept it after its question closed would take the next Enter for itself.
    b->setFocusPolicy(Qt::TabFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setAccessibleName(text);
    QStringList keys;
    if (action == this->action(ActionKind::Edit)) keys << QStringLiteral("Enter");
    for (const QKeySequence &k : action->shortcuts())
        keys << keyName(k);
    b->setToolTip(keys.isEmpty() ? text
                                 : QStringLiteral("%1 (%2)").arg(text, keys.join(QStringLiteral(", "))));
    connect(b, &QToolButton::clicked, this, [this, action] {
        action->trigger();
        // Whatever the entry showed has closed: the keyboard goes back to the rows, so the next
        // Enter or Insert acts on the list, never again on the entry that was clicked or tabbed to.
        takeBackKeyboard();
    });
    // Enter on a focused entry runs it, as Space does; also in a floating tool panel.
    Inputs::clickOnEnter(b);
    connect(action, &QAction::enabledChanged, b, &QWidget::setEnabled);
    b->setEnabled(action->isEnabled());
    // Before the stretch that keeps the entries at the top.
    m_navLayout->insertWidget(m_navLayout->count() - 1, b);
    if (!m_entries.isEmpty())
        setTabOrder(m_entries.constLast(), b);
    else
        setTabOrder(m_grid->view(), b);
    m_entries.append(b);
    return b;
}

bool TListForm::focusSavedRow(const QVariant &key)
{
    if (key.isNull() || !m_dataset) return false;
    return m_grid->setFocusedRow(m_dataset->findKey(key));
}

bool TListForm::hasFocusedRow() const
{
    return m_dataset && m_dataset->isActive() && m_grid->focusedRow() >= 0;
}

void TListForm::takeBackKeyboard()
{
    if (!isVisible()) return;
    // A window manager may give the keyboard to no window at all once a dialog over the list
    // closes; the list asks for it back, so the next Enter or Insert acts on the rows.
    if (!isActiveWindow()) activateWindow();
    m_grid->view()->setFocus(Qt::OtherFocusReason);
}

void TListForm::run(ActionKind kind)
{
    if (isBusy() && kind != ActionKind::Close) return;
    // Whatever the action showed has closed when it returns (keys reach it too, not only the
    // entries).
    const auto giveBack = qScopeGuard([this] { takeBackKeyboard(); });
    const auto handler = m_handlers.value(int(kind));
    if (handler) {
        guarded(this, handler);
        return;
    }
    switch (kind) {
    case ActionKind::Add:
        ActAddExecute();
        break;
    case ActionKind::Edit:
        ActEditExecute();
        break;
    case ActionKind::Delete:
        ActDeleteExecute();
        break;
    case ActionKind::Close:
        ActCloseExecute();
        break;
    case ActionKind::Export:
        ActExportExecute();
        break;
    case ActionKind::Print:
        ActPrintExecute();
        break;
    case ActionKind::Pdf:
        ActPdfExecute();
        break;
    case ActionKind::Search:
        break;
    }
}

void TListForm::ActAddExecute()
{
    if (isBusy()) return;
    guarded(this, [this] { Insert_Data(); });
}

void TListForm::ActEditExecute()
{
    if (isBusy()) return;
    guarded(this, [this] {
        if (hasFocusedRow()) Edit_Data();
    });
}

void TListForm::ActDeleteExecute()
{
    if (isBusy()) return;
    guarded(this, [this] { deleteFocused(); });
}

void TListForm::ActCloseExecute()
{
    guarded(this, [this] { close(); });
}

void TListForm::ActExportExecute()
{
    if (isBusy()) return;
    guarded(this, [this] { exportShown(); });
}

void TListForm::ActPrintExecute()
{
    if (isBusy()) return;
    guarded(this, [this] { printShown(); });
}

void TListForm::ActPdfExecute()
{
    if (isBusy()) return;
    guarded(this, [this] { savePdfShown(); });
}

QString TListForm::deleteDetail(int row) const
{
    QStringList texts;
    const TableModel *model = m_grid->model();
    for (const QString &field : m_deleteNaming) {
        const int column = model->columnOf(field);
        if (column < 0) continue;
        const QString text = model->displayText(model->rowOf(row), column).simplified();
        if (!text.isEmpty()) texts << text;
    }
    return texts.join(QLatin1Char(' '));
}

QString TListForm::deleteQuestion(int row) const
{
    const QString detail = deleteDetail(row);
    const QString question = QStringLiteral("ยืนยันการลบ");
    return detail.isEmpty() ? question : question + QLatin1Char('\n') + detail;
}

void TListForm::deleteFocused()
{
    if (!hasFocusedRow()) return;
    const int row = m_grid->focusedRow();
    if (!Msg::askDestructive(this, deleteQuestion(row))) return;
    m_dataset->setCurrentRow(row);
    try {
        m_dataset->deleteCurrent();
    } catch (const StaleRowError &e) {
        // Already deleted by someone else: the list is out of date.
        Msg::show(this, e.message(), Msg::Icon::Warning);
        m_dataset->refresh();
        return;
    } catch (const DbError &e) {
        if (!e.isOutcomeUnknown()) throw;
        Msg::show(this, e.message(), Msg::Icon::Error);
        m_dataset->refresh();
        return;
    }
    Msg::show(this, QStringLiteral("ลบสำเร็จ"), Msg::Icon::Information);
}

void TListForm::exportShown()
{
    GridExport::run(this, *m_grid, m_exportName, sheetName(), m_step);
}

QString TListForm::pdfFileName() const
{
    if (!m_pdfName.isEmpty() || m_exportName.isEmpty()) return m_pdfName;
    return QFileInfo(m_exportName).completeBaseName() + QStringLiteral(".pdf");
}

QString TListForm::sheetName() const
{
    const QString file = !m_exportName.isEmpty() ? m_exportName : pdfFileName();
    return file.isEmpty() ? windowTitle() : QFileInfo(file).completeBaseName();
}

QStringList TListForm::allHeadings() const
{
    QStringList headings = reportHeadings();
    if (const QString partial = partialText(); !partial.isEmpty())
        headings << Grid::incompleteHeading(partial);
    headings << QStringLiteral("พิมพ์วันที่ %1").arg(DateText::longFormat(QDate::currentDate()));
    return headings;
}

Report TListForm::report() const
{
    return GridReport::fromGrid(*m_grid, windowTitle(), allHeadings());
}

std::optional<Report> TListForm::reportInSteps()
{
    return GridReport::fromGrid(*m_grid, windowTitle(), allHeadings(), m_step->pacer([](int done, int all) {
        return QStringLiteral("กำลังเตรียมรายงาน %1 / %2 รายการ\u2026")
            .arg(Grid::groupedCount(done), Grid::groupedCount(all));
    }));
}

void TListForm::printShown()
{
    // The report's texts come from the grid in batches, as a step of their own.
    m_step->begin();
    std::optional<Report> inSteps = reportInSteps();
    m_step->end();
    if (inSteps) previewPrintout(ReportPrint::printout(*inSteps), pdfFileName());
    GridReport::release(std::move(inSteps));
}

void TListForm::previewPrintout(const Printout &shown, const QString &pdfName,
                                const std::function<void(QPrintPreviewDialog &)> &decorate)
{
    // A report's orientation follows from every row's texts measured: thousands take a while.
    QPageLayout pageLayout;
    const bool measured = runOffThread([&](const StepProgress::Report &progress) {
        if (!progress(QStringLiteral("กำลังจัดหน้าพิมพ์\u2026"))) return false;
        pageLayout = shown.pageLayout();
        return progress(QStringLiteral("กำลังจัดหน้าพิมพ์\u2026"));
    });
    if (!measured) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(pageLayout);
    printer.setDocName(shown.title);
    // With no printer installed the preview's print button saves a PDF through Qt's own save
    // dialog, which starts at the printer's file name: the same folder and name as "บันทึกเป็น PDF".
    if (printer.outputFormat() == QPrinter::PdfFormat)
        printer.setOutputFileName(QDir(GridExport::startFolder()).filePath(pdfName));
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("พิมพ์ - %1").arg(shown.title));
    // Pages read better in a preview as large as the list.
    preview.resize(size());
    bool stopped = false;
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [&](QPrinter *target) {
        if (stopped) return;
        // The preview draws its pages through a picture engine of its own; the print button hands
        // over the printer itself.
        if (target->paintEngine() && target->paintEngine()->type() != QPaintEngine::Picture) {
            guarded(&preview, [&] { printOffThread(preview, shown, *target); });
            return;
        }
        if (paintOffThread(preview, shown, *target)) return;
        // Cancelled: the preview goes, rather than show some of the pages.
        stopped = true;
        QMetaObject::invokeMethod(&preview, &QDialog::reject, Qt::QueuedConnection);
    });
    if (decorate) decorate(preview);
    preview.exec();
}

bool TListForm::runOffThreadIn(QDialog &dialog, const std::function<bool(const StepProgress::Report &)> &work)
{
    // A shown dialog covers the list: the progress line moves into it, and what it offers is held
    // until the work is done.
    const bool inDialog = dialog.isVisible();
    const int at = m_containerLayout->indexOf(m_step);
    QList<QWidget *> held;
    const QMargins margins = m_step->contentsMargins();
    if (inDialog) {
        // The preview's own layout has no margins; the list's container gives the line its own.
        const int gap = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        m_step->setContentsMargins(gap, gap / 2, gap, gap / 2);
        if (dialog.layout()) dialog.layout()->addWidget(m_step);
        for (QWidget *w : dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (w == m_step || !w->isEnabled()) continue;
            w->setEnabled(false);
            held << w;
        }
    }
    m_previewPainting = &dialog;
    dialog.installEventFilter(this);
    const auto restore = qScopeGuard([&] {
        dialog.removeEventFilter(this);
        m_previewPainting = nullptr;
        for (QWidget *w : std::as_const(held))
            w->setEnabled(true);
        if (inDialog) {
            m_containerLayout->insertWidget(at, m_step);
            m_step->setContentsMargins(margins);
        }
    });
    return runOffThread(work);
}

bool TListForm::paintOffThread(QDialog &preview, const Printout &shown, QPrinter &target)
{
    // Qt's preview frees the pages it shows as soon as they are drawn again, and lays out the new
    // ones only once the drawing has returned: meanwhile its view must not paint.
    QGraphicsView *view = preview.isVisible() ? preview.findChild<QGraphicsView *>() : nullptr;
    const bool hidden = view && view->isVisible();
    if (hidden) view->hide();
    const auto showAgain = qScopeGuard([&] {
        if (hidden) view->show();
    });
    // Qt's preview asks for every page at once; they are drawn on a thread of their own (a
    // printer may be painted from any thread) while the window and the preview go on answering.
    return runOffThreadIn(preview, [&shown, &target](const StepProgress::Report &progress) {
        return shown.paint(target, nullptr, [&progress](int drawn, int pages) {
            return progress(QStringLiteral("กำลังจัดหน้าพิมพ์ หน้า %1 / %2\u2026").arg(drawn + 1).arg(pages));
        }) > 0;
    });
}

bool TListForm::printOffThread(QDialog &preview, const Printout &shown, QPrinter &target)
{
    // A printer that writes a PDF file (none installed, or "print to file") writes it as
    // "บันทึกเป็น PDF" does, in the layout chosen in the preview: a cancel or a failure leaves no
    // file, and an existing one as it was.
    if (target.outputFormat() == QPrinter::PdfFormat) {
        const QString path = target.outputFileName();
        if (path.isEmpty()) return false;
        const QPageLayout layout = target.pageLayout();
        return runOffThreadIn(preview, [&](const StepProgress::Report &progress) {
            return PrintoutPdf::save(
                path, shown.title, layout, shown.paint, [&progress](int drawn, int pages) {
                    return progress(
                        QStringLiteral("กำลังบันทึก PDF หน้า %1 / %2\u2026").arg(drawn + 1).arg(pages));
                });
        });
    }
    return runOffThreadIn(preview, [&shown, &target](const StepProgress::Report &progress) {
        return shown.paint(target, nullptr, [&](int drawn, int pages) {
            if (progress(QStringLiteral("กำลังพิมพ์ หน้า %1 / %2\u2026").arg(drawn + 1).arg(pages))) return true;
            // Before the painter's end would send the pages drawn so far.
            target.abort();
            return false;
        }) > 0;
    });
}

bool TListForm::savePdfShown()
{
    const QString path = GridExport::askSavePath(this, GridExport::pdfSaveRequest(pdfFileName()));
    if (path.isEmpty()) return false;
    // The report's texts are taken from the grid in batches; laying them out and drawing them
    // follows off the window's thread, on the report, which no widget shares.
    m_step->begin();
    const auto over = qScopeGuard([this] { m_step->end(); });
    std::optional<Report> shown = reportInSteps();
    const bool saved = shown && savePrintoutPdf(ReportPrint::printout(*shown), path);
    GridReport::release(std::move(shown));
    return saved;
}

bool TListForm::savePrintoutPdf(const Printout &shown, const QString &path, QDialog *over)
{
    // Laying out and drawing thousands of rows takes seconds: it runs off the window's thread,
    // on the printout's own copy of what it prints, and a cancel leaves no file.
    const auto work = [&shown, &path](const StepProgress::Report &progress) {
        return shown.savePdf(path, [&progress](int drawn, int pages) {
            return progress(QStringLiteral("กำลังบันทึก PDF หน้า %1 / %2\u2026").arg(drawn + 1).arg(pages));
        });
    };
    return over ? runOffThreadIn(*over, work) : runOffThread(work);
}

void TListForm::runEditDialog(TEditForm &dialog)
{
    if (dialog.exec() != QDialog::Accepted) return;
    Load_Data();
    focusSavedRow(dialog.savedKey());
}

void TListForm::editRow(TEditForm &dialog, qint32 key)
{
    if (!dialog.openExisting(key)) {
        // The row someone else deleted leaves the list with it.
        if (dialog.rowMissing()) Load_Data();
        return;
    }
    runEditDialog(dialog);
}

void TListForm::setLayoutSettingsFile(const QString &path)
{
    layoutFile() = path;
}

QString TListForm::layoutSettingsFile()
{
    return layoutFile();
}

bool TListForm::restoreLayout()
{
    if (layoutFile().isEmpty() || objectName().isEmpty()) return false;
    QSettings s(layoutFile(), QSettings::IniFormat);
    s.beginGroup(objectName());
    const QByteArray columns = s.value(QStringLiteral("columns")).toByteArray();
    if (!columns.isEmpty()) m_grid->restoreLayoutState(columns);
    const QByteArray geometry = s.value(QStringLiteral("geometry")).toByteArray();
    return !geometry.isEmpty() && restoreGeometry(geometry);
}

void TListForm::saveLayout()
{
    if (layoutFile().isEmpty() || objectName().isEmpty() || !m_shown) return;
    QSettings s(layoutFile(), QSettings::IniFormat);
    s.beginGroup(objectName());
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("columns"), m_grid->layoutState());
}

void TListForm::done(int result)
{
    saveLayout();
    QDialog::done(result);
}

void TListForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown || event->spontaneous()) return;
    m_shown = true;
    const bool restored = restoreLayout();
    if (QScreen *s = restored ? nullptr : screen()) {
        const QRect screenArea = s->availableGeometry();
        // A window larger than the screen's free area is made to fit it, frame included, so no
        // edge (the footer, the scroll bar) lies off the screen.
        QSize frameExtra = frameGeometry().size() - geometry().size();
        if (frameExtra.isEmpty() && isWindow() &&
            QGuiApplication::platformName() != QLatin1String("offscreen")) {
            // Before the window manager has framed it: allow for a title bar and borders.
            const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
            frameExtra = QSize(8, title + 8);
        }
        const QSize room = screenArea.size() - frameExtra;
        if (width() > room.width() || height() > room.height()) resize(size().boundedTo(room));
        QRect frame(QPoint(0, 0), size() + frameExtra);
        frame.moveCenter(screenArea.center());
        move(QPoint(qMax(frame.left(), screenArea.left()), qMax(frame.top(), screenArea.top())));
    }
    if (restored && !isMaximized() && !isFullScreen()) {
        // A saved place on a screen that is gone or smaller comes back onto this one, whole.
        QScreen *s = screen();
        const QRect area = s ? s->availableGeometry() : QRect();
        const QSize frameExtra = frameGeometry().size() - geometry().size();
        if (area.isValid() && !area.contains(frameGeometry())) {
            resize(size().boundedTo(area.size() - frameExtra));
            const QRect frame = frameGeometry();
            move(qBound(area.left(), frame.left(), qMax(area.left(), area.right() + 1 - frame.width())),
                 qBound(area.top(), frame.top(), qMax(area.top(), area.bottom() + 1 - frame.height())));
        }
    }
    m_main->resizeDocks({m_dock}, {ToolPanelWidth}, Qt::Horizontal);
    m_grid->view()->setFocus();
    StepProgress::startWhenShown(this, [this] { guarded(this, [this] { FormShow(); }); });
}
