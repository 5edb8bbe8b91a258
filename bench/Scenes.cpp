/*
 * Builds the program's real windows, drives them through real events and reports how long they
 * take until their picture is complete. The open functions time one window from construction to
 * its first settled picture and then destroy it, while the scene classes keep a window alive and
 * run single steps on it. Loading a scene uses one pass of the event loop and a forced repaint;
 * steps such as searching, sorting and exporting create a PaintWatch first, act, and then let
 * settle() pump events until a pass brings nothing new. Message box texts gather in one list
 * shared by the whole process, and the check after a step turns them into an AppError.
 */
#include "Scenes.h"

#include "BandedHeader.h"
#include "Dataset.h"
#include "Errors.h"
#include "ExportBench.h"
#include "FooterRow.h"
#include "Grid.h"
#include "GridExport.h"
#include "Messages.h"
#include "ProjectU.h"
#include "ReceiveU.h"
#include "SearchPanel.h"
#include "TableModel.h"
#include "core/DBModule.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// A window that shows a message box during a measurement has failed: the bench stops with the
// message instead of waiting for a person, or timing an error. One responder answers for every
// window of the run (one that ended with its window would leave the others without one).
class Messages
{
public:
    // Touching the list installs the responder, so an instance declared before a window also
    // catches a box raised while that window is being built.
    Messages() { texts(); }
    // Empties the list before throwing, so a caller that catches the error does not meet the same
    // texts again at the next check. The list is shared, so the texts may come from another window
    // than the one just measured.
    void check()
    {
        QStringList &t = texts();
        if (t.isEmpty()) return;
        const QString text = t.join(QStringLiteral("; "));
        t.clear();
        throw AppError(QStringLiteral("the window reported: %1").arg(text));
    }

private:
    // Set once for the whole run; a question is answered No.
    static QStringList &texts()
    {
        static QStringList shown;
        // The initializer of a local static runs once, on the first call. The inner lambda can use
        // the list without capturing it because the list is static too, and so outlives the
        // windows that report into it.
        static const bool installed = [] {
            Msg::setTestResponder([](const Msg::Shown &s) {
                shown << s.text;
                return Msg::Answer::No;
            });
            return true;
        }();
        Q_UNUSED(installed);
        return shown;
    }
};

// Runs what is queued (the model's and the footer's updates), then paints the window at once:
// the time until the user sees the rows and the sums. Returns the milliseconds it took.
double paint(QWidget *w)
{
    QElapsedTimer t;
    t.start();
    QApplication::processEvents();
    // repaint() paints before it returns, so the painting falls inside the measured time; update()
    // would only queue it for a later pass.
    w->repaint();
    return t.nsecsElapsed() / 1e6;
}

// Texts follow the order in which the footer lists its summed columns, as in "10 | 20" for two of
// them; no such column gives an empty string.
QString footerOf(const Grid *grid)
{
    QStringList sums;
    for (int c : grid->footer()->sumColumns())
        sums << grid->footer()->text(c);
    return sums.join(QStringLiteral(" | "));
}

} // namespace

bool saveScreenshot(QWidget *window, const QString &path)
{
    // grab() renders the widget itself rather than copying the screen, so other windows lying over
    // it do not show in the picture.
    return window->grab().save(path, "PNG");
}

namespace {

// Counts the paints and update requests the application delivers while it lives.
class PaintWatch : public QObject
{
public:
    // A filter on the application sees the events of its widgets before they do, so a table's
    // viewport, its header and any other open window each add to the counts.
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int paints = 0;
    int requests = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) ++paints;
        if (e->type() == QEvent::UpdateRequest) ++requests;
        // False lets the event go on to its receiver; true would swallow the very paints being
        // waited for.
        return false;
    }
};

// Runs the event loop until a pass of processEvents() delivers no paint and no update request,
// and at least one paint came after `since` (the watch's paints before the step, which may
// itself paint at once): the window's picture is complete. Throws after 60 s.
void settle(QWidget *window, const PaintWatch &watch, int since)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        const int before = watch.paints + watch.requests;
        QApplication::processEvents();
        // With since = 0, a first pass that brings one request and three paints moves the sum from
        // 0 to 4, so the loop goes on; a second, quiet pass leaves it at 4 with 3 paints > 0, and
        // it returns. With since = -1 the first condition holds even without a paint, so one quiet
        // pass is enough.
        if (watch.paints > since && watch.paints + watch.requests == before) return;
        // The limit is looked at between passes only, so a handler that blocks inside
        // processEvents() is not cut short by it.
        if (t.elapsed() > 60000)
            throw AppError(QStringLiteral("%1 was not painted within 60 s").arg(window->objectName()));
    }
}

// The window's time since `t` started, once its picture is complete, and the rows it shows.
template <class Form>
WindowOpen completed(const QElapsedTimer &t, Form &form, const PaintWatch &watch, int since,
                     Messages &messages)
{
    settle(&form, watch, since);
    WindowOpen w;
    // The clock is read before the rows are counted and the messages checked, so neither adds to
    // the reported time.
    w.ms = t.nsecsElapsed() / 1e6;
    w.rows = form.grid()->shownRowCount();
    messages.check();
    return w;
}

} // namespace

namespace {

// The least model a table view can show: each cell the server's bytes as text.
class BareModel : public QAbstractTableModel
{
public:
    explicit BareModel(FetchedRows rows) : m_rows(std::move(rows)) {}
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The cells lie in one flat list, so 12 cells under 3 names make 4 rows. Without names the
        // answer is 0, which also avoids dividing by zero; a valid parent has no children in a
        // table.
        return parent.isValid() || m_rows.names.isEmpty() ? 0
                                                          : int(m_rows.cells.size() / m_rows.names.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.names.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        // Row by row layout: with 3 columns, row 2 and column 1 is cell 2 * 3 + 1 = 7.
        return QString::fromUtf8(m_rows.cells.at(index.row() * m_rows.names.size() + index.column()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole) return {};
        // Rows are numbered from 1 for the reader. value() gives an empty caption for a section
        // beyond the names, where at() would assert.
        return orientation == Qt::Horizontal ? QVariant(m_rows.names.value(section)) : QVariant(section + 1);
    }

private:
    FetchedRows m_rows;
};

} // namespace

WindowOpen openBareTable(const std::function<void(FetchedRows &)> &fetch, const QSize &size)
{
    PaintWatch watch;
    QElapsedTimer t;
    t.start();
    QTableView view;
    view.resize(size);
    FetchedRows rows;
    // The fetch runs inside the measured time, after the empty view is built, so the result covers
    // reading the rows as well as showing them.
    fetch(rows);
    // Declared after the view, the model is destroyed before it; a Qt item view lets go of a model
    // that goes away.
    BareModel model(std::move(rows));
    view.setModel(&model);
    view.show();
    settle(&view, watch, 0);
    WindowOpen w;
    w.ms = t.nsecsElapsed() / 1e6;
    w.rows = model.rowCount();
    return w;
}

WindowOpen openOverview(TDataModule1 &dataModule)
{
    // Messages and watch come before the form: the responder is in place while the form is built,
    // and since = 0 counts from before its first paint. The form is destroyed after the result is
    // made, so closing it is not timed.
    Messages messages;
    PaintWatch watch;
    QElapsedTimer t;
    t.start();
    TProjectForm form(dataModule);
    form.show(); // FormShow opens the list
    return completed(t, form, watch, 0, messages);
}

struct OverviewScene::Impl
{
    explicit Impl(TDataModule1 &dataModule) : form(dataModule) {}
    double paintMs = 0;
    // Members are built in the order they are declared, so the responder is installed before the
    // form's constructor runs.
    Messages messages;
    TProjectForm form;
};

// The first listing is painted here without storing its time. A message box during opening makes
// the constructor throw, and the window is then freed with d.
OverviewScene::OverviewScene(TDataModule1 &dataModule) : d(std::make_unique<Impl>(dataModule))
{
    d->form.show(); // FormShow opens the list
    paint(&d->form);
    d->messages.check();
}

// Defined where Impl is complete, because unique_ptr needs the full type to delete it.
OverviewScene::~OverviewScene() = default;

QString OverviewScene::statement() const
{
    return d->form.QryProject->sql();
}

int OverviewScene::load()
{
    d->form.QryProject->open();
    d->paintMs = paint(&d->form);
    // Checked after the paint, so a box raised by a queued update fails the load as well as one
    // raised by open() itself.
    d->messages.check();
    return d->form.grid()->shownRowCount();
}

QString OverviewScene::footerText() const
{
    return footerOf(d->form.grid());
}

QWidget *OverviewScene::window() const
{
    return &d->form;
}

// Stays 0 until the first load().
double OverviewScene::lastPaintMs() const
{
    return d->paintMs;
}

struct LedgerScene::Impl
{
    Impl(TDataModule1 &module) : dataModule(module), form(module) {}
    // Held by reference because load() writes the date range into it; the module must outlive the
    // scene.
    TDataModule1 &dataModule;
    double paintMs = 0;
    Messages messages;
    TReceiveForm form;
};

LedgerScene::LedgerScene(TDataModule1 &dataModule, int projectId) : d(std::make_unique<Impl>(dataModule))
{
    // The project is set before the header is read and the window shown, since both steps are for
    // this project.
    d->form.receive_project_id = projectId;
    d->form.openProjectHeader();
    d->form.show(); // FormShow lists today's receipts
    paint(&d->form);
    d->messages.check();
}

LedgerScene::~LedgerScene() = default;

QString LedgerScene::statement() const
{
    return d->form.dataset()->sql();
}

Bindings LedgerScene::parameters(const QDate &from, const QDate &to) const
{
    // Names go without the colon. The project is read from the form, so the statement gets the one
    // the window holds, and the dates go as plain dates without the noon that load() gives the
    // shared range.
    return {{QStringLiteral("d1"), from},
            {QStringLiteral("d2"), to},
            {QStringLiteral("pidx"), d->form.receive_project_id}};
}

int LedgerScene::load(const QDate &from, const QDate &to)
{
    // The shared range, as the date range dialog leaves it.
    d->dataModule.DateForm = QDateTime(from, QTime(12, 0));
    d->dataModule.DateTo = QDateTime(to, QTime(12, 0));
    // Load_Data() takes no arguments: the range reaches it through the data module, so both ends
    // must be set before this call. They stay set afterwards.
    d->form.Load_Data();
    d->paintMs = paint(&d->form);
    d->messages.check();
    return d->form.grid()->shownRowCount();
}

QString LedgerScene::footerText() const
{
    return footerOf(d->form.grid());
}

void LedgerScene::typeSearch(const QString &text)
{
    QLineEdit *box = d->form.grid()->searchPanel()->edit();
    box->setFocus();
    // Key by key, each with its character (Qt Test's own typing knows only Latin keys).
    for (const QChar c : text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            // Key code 0 with the character as the event's text is enough, since a line edit
            // inserts the text and does not need a known key. "กข" thus makes four events, a press
            // and a release for each character.
            QKeyEvent key(type, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(box, &key);
        }
    }
    QApplication::processEvents();
    // The keys add to what the box already holds, so it should be empty beforehand; unselected
    // leftover text makes this comparison fail.
    if (box->text() != text) throw AppError(QStringLiteral("the search box took \"%1\"").arg(box->text()));
}

int LedgerScene::searchOnEnter()
{
    // Created before the key press, so paints made while the key is being handled are counted too.
    PaintWatch watch;
    QTest::keyClick(d->form.grid()->searchPanel()->edit(), Qt::Key_Return);
    settle(&d->form, watch, -1); // a pass that changes nothing shown paints nothing
    d->messages.check();
    return d->form.grid()->shownRowCount();
}

void LedgerScene::clearSearch()
{
    Grid *grid = d->form.grid();
    // Emptying the box and lifting the filter are two separate calls; the search is applied
    // explicitly below instead of leaving it to the text change.
    grid->searchPanel()->setTextQuietly(QString());
    PaintWatch watch;
    grid->applySearch(QString());
    settle(&d->form, watch, -1);
    d->messages.check();
}

QList<QStringList> LedgerScene::shownTexts() const
{
    // Walks the model itself, so the rows come in the model's order, whatever filter or sort the
    // grid is showing.
    const TableModel *model = d->form.grid()->model();
    QList<QStringList> rows;
    rows.reserve(model->rowCount());
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->displayText(r, c);
        rows << row;
    }
    return rows;
}

Qt::CaseSensitivity LedgerScene::filterCase() const
{
    // A constant, not asked from the grid: if the grid's filter changes how it compares, this has
    // to change with it.
    return Qt::CaseInsensitive;
}

int LedgerScene::clickCaption(const QString &field)
{
    Grid *grid = d->form.grid();
    const int column = grid->model()->columnOf(field);
    if (column < 0) throw AppError(QStringLiteral("the ledger has no column %1").arg(field));
    QTableView *view = grid->view();
    // Without a current cell row() is -1, and qMax turns that into row 0. Using the current row
    // otherwise brings the column into view without moving away from that row.
    view->scrollTo(view->model()->index(qMax(0, view->currentIndex().row()), column));
    QApplication::processEvents();
    QHeaderView *h = grid->header();
    // The middle of the caption in viewport coordinates: a section at 300 that is 80 wide is
    // clicked at 340.
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    if (h->isSectionHidden(column) || x < 0 || x >= h->viewport()->width())
        throw AppError(QStringLiteral("the caption of %1 is not in view").arg(field));
    // Starts after the scrolling above has been handled, so its paints are not counted as the
    // sort's.
    PaintWatch watch;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->viewport()->height() / 2));
    settle(&d->form, watch, -1);
    d->messages.check();
    return grid->shownRowCount();
}

void LedgerScene::resetOrder()
{
    PaintWatch watch;
    d->form.grid()->setSortKeys({});
    settle(&d->form, watch, -1);
    d->messages.check();
}

int LedgerScene::sortedOrder(const QString &field) const
{
    const TableModel *model = d->form.grid()->model();
    // Works on the model alone, and the grid keeps its present order. The field must name a column
    // of the model.
    return int(model->sortedOrder({{model->columnOf(field), Qt::AscendingOrder}}).size());
}

int LedgerScene::sortedOrderFromScratch(const QString &field) const
{
    const TableModel *model = d->form.grid()->model();
    RowOrder sorted = model->prepareOrder({{model->columnOf(field), Qt::AscendingOrder}});
    for (RowOrder::Key &k : sorted.keys)
        k.keys.reset();
    sorted.run([] { return true; });
    return int(sorted.order.size());
}

int LedgerScene::firstShownRow() const
{
    return d->form.grid()->datasetRow(0);
}

QVector<QVariant> LedgerScene::values(const QString &field) const
{
    const Dataset *ds = d->form.dataset();
    const int column = ds->indexOf(field);
    QVector<QVariant> out;
    out.reserve(ds->rowCount());
    // Goes over the dataset, not the grid, so rows hidden by a search are included and a sort does
    // not change the order.
    for (int r = 0; r < ds->rowCount(); ++r)
        out << ds->value(r, column);
    return out;
}

QString LedgerScene::selectAll()
{
    PaintWatch watch;
    d->form.grid()->view()->selectAll(); // what Ctrl+A does
    settle(&d->form, watch, -1);
    // Read only after settling, because the sums belong to work that follows the selection change.
    return d->form.grid()->statusLine()->text();
}

void LedgerScene::clearSelection()
{
    Grid *grid = d->form.grid();
    // Keeps the focused row, or takes the first shown one when none has the focus. This comes
    // before the selection below, which is built from the current index.
    grid->setFocusedRow(grid->focusedRow() >= 0 ? grid->focusedRow() : grid->datasetRow(0));
    grid->view()->selectionModel()->select(grid->view()->currentIndex(),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QApplication::processEvents();
}

void LedgerScene::exportThroughWindow(const QString &path)
{
    // An old file is removed first, so finding one afterwards shows that this click wrote it. The
    // PDF step does the same.
    QFile::remove(path);
    throughEntry(QStringLiteral("MnExport"), path);
    if (!QFileInfo::exists(path))
        throw AppError(QStringLiteral("the ledger exported no workbook at %1").arg(path));
}

Report LedgerScene::report() const
{
    return d->form.report();
}

void LedgerScene::pdfThroughWindow(const QString &path)
{
    QFile::remove(path);
    throughEntry(QStringLiteral("MnPdf"), path);
    if (!QFileInfo::exists(path)) throw AppError(QStringLiteral("the ledger saved no PDF at %1").arg(path));
}

void LedgerScene::throughEntry(const QString &entry, const QString &path)
{
    // Found by object name, so the entry must match the name the form gives its button. A disabled
    // button would ignore the click and the step would look instantly finished.
    auto *button = d->form.findChild<QToolButton *>(entry);
    if (!button || !button->isEnabled())
        throw AppError(QStringLiteral("the ledger's entry %1 cannot be clicked").arg(entry));
    // The save dialog answered as the user would, with the path.
    GridExport::setSaveDialogHook([path](QWidget *, const GridExport::SaveRequest &) { return path; });
    // Takes the hook off on every way out, also when settle() or check() throws; otherwise a later
    // save would be answered with this path.
    const auto unhook = qScopeGuard([] { GridExport::setSaveDialogHook(nullptr); });
    PaintWatch watch;
    QTest::mouseClick(button, Qt::LeftButton);
    settle(&d->form, watch, -1);
    d->messages.check();
}

void LedgerScene::exportCsv(const QStringList &paths, int perFile)
{
    const Grid *grid = d->form.grid();
    const TableModel *model = grid->model();
    const int columns = model->columnCount();
    const int rows = grid->shownRowCount();
    int next = 0;
    for (const QString &path : paths) {
        CsvWriter csv;
        for (int c = 0; c < columns; ++c)
            csv.text(model->caption(c));
        csv.endRow();
        // The position runs on across the files: 7 rows at 3 a file fill three paths with rows
        // 0-2, 3-5 and 6. Further paths get only the header, and rows beyond paths times perFile
        // are left out.
        for (const int end = std::min(rows, next + perFile); next < end; ++next) {
            // Shown position to dataset row to model row, so the CSV follows the grid's present
            // filter and order.
            const int row = model->rowOf(grid->datasetRow(next));
            for (int c = 0; c < columns; ++c)
                csv.value(model->rawValue(row, c));
            csv.endRow();
        }
        csv.save(path);
    }
}

WindowOpen openLedger(TDataModule1 &dataModule, int projectId, const QDate &from, const QDate &to)
{
    Messages messages;
    PaintWatch watch;
    QElapsedTimer t;
    t.start();
    TReceiveForm form(dataModule);
    form.receive_project_id = projectId;
    form.openProjectHeader();
    form.show(); // FormShow lists today's receipts
    settle(&form, watch, 0);
    dataModule.DateForm = QDateTime(from, QTime(12, 0));
    dataModule.DateTo = QDateTime(to, QTime(12, 0));
    // Taken after today's list has settled and before Load_Data(), which may paint at once. If 12
    // paints have come by then, only a 13th can complete the picture, so the earlier list cannot
    // pass for the range's.
    const int since = watch.paints;
    form.Load_Data();
    return completed(t, form, watch, since, messages);
}

QWidget *LedgerScene::window() const
{
    return &d->form;
}

double LedgerScene::lastPaintMs() const
{
    // Set by load() alone; searches, sorts and exports leave it as it was.
    return d->paintMs;
}
