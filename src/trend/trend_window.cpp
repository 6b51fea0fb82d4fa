#include "trend/trend_window.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSaveFile>

#include "app/text_file.h"
#include "trend/trend_plot.h"
#include "trend/trend_plot_view.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace {

using namespace morvek::trend;

const QString kTitlePrefix = QStringLiteral("トレンド ");
const QString kLive = QStringLiteral("監視中");
const QString kStopped = QStringLiteral("更新停止");

// A device text as a part of a file name: letters and digits only.
QString fileNamePart(const QString& device) {
    QString out;
    for (const QChar c : device) out += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    return out.isEmpty() ? QStringLiteral("row") : out;
}

}  // namespace

TrendWindow::TrendWindow(TForm2& form, int row, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), row_(row) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Trend%1").arg(row));
    resize(900, 720);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    for (std::size_t i = 0; i < spanButtons_.size(); ++i) {
        const int minutes = kSpans[i];
        auto* button = new QPushButton(QStringLiteral("%1分").arg(minutes), this);
        button->setObjectName(QStringLiteral("TrendSpan%1").arg(minutes));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(80, 40);
        group->addButton(button);
        connect(button, &QPushButton::clicked, this, [this, minutes] { setSpan(minutes); });
        spanButtons_[i] = button;
        bar->addWidget(button);
    }
    spanButtons_[0]->setChecked(true);
    bar->addStretch();
    // Its own large close button: without a window manager (a kiosk) the
    // window has no title bar, and a touch operator no other way to close it.
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("TrendClose"));
    close->setFocusPolicy(Qt::NoFocus);
    close->setMinimumSize(120, 56);
    QFont closeFont = close->font();
    closeFont.setPixelSize(22);
    closeFont.setBold(true);
    close->setFont(closeFont);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    bar->addWidget(close);
    layout->addLayout(bar);
    // The exports and the state on a second line, so the window fits a small screen.
    auto* exports = new QHBoxLayout;
    auto* csv = new QPushButton(QStringLiteral("CSV保存"), this);
    csv->setObjectName(QStringLiteral("TrendCsv"));
    auto* png = new QPushButton(QStringLiteral("PNG保存"), this);
    png->setObjectName(QStringLiteral("TrendPng"));
    for (QPushButton* b : {csv, png}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(100, 40);
        exports->addWidget(b);
    }
    connect(csv, &QPushButton::clicked, this, [this] { form_.dispatch([this] { exportCsv(); }); });
    connect(png, &QPushButton::clicked, this, [this] { form_.dispatch([this] { exportPng(); }); });
    exports->addSpacing(20);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("TrendStatus"));
    exports->addWidget(status_);
    exports->addStretch();
    layout->addLayout(exports);
    saved_ = new QLabel(this);
    saved_->setObjectName(QStringLiteral("TrendSaved"));
    layout->addWidget(saved_);

    plotView_ = new TrendPlotView(this);
    layout->addWidget(plotView_, 1);

    timer_.setInterval(kRepaintInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { form_.dispatch([this] { tick(); }); });
    timer_.start();
    refresh();
}

// The keyboard works the panel, also while a trend window is in front.
void TrendWindow::keyPressEvent(QKeyEvent* event) { QCoreApplication::sendEvent(&form_, event); }

QString TrendWindow::statusText() const { return status_->text(); }
const TrendPlot& TrendWindow::plot() const { return plotView_->plot(); }
QString TrendWindow::savedText() const { return saved_->text(); }

void TrendWindow::setSpan(int minutes) {
    spanMinutes_ = minutes;
    for (std::size_t i = 0; i < spanButtons_.size(); ++i) spanButtons_[i]->setChecked(kSpans[i] == minutes);
    refresh();
}

void TrendWindow::tick() {
    const auto start = std::chrono::steady_clock::now();
    if (start < nextTick_ || !isVisible() || isMinimized()) return;
    refresh();
    // Painting costs about what the refresh did; both together take at most
    // a fifth of the time until the next one.
    const auto spent = std::chrono::steady_clock::now() - start;
    nextTick_ = 10 * spent > kRepaintInterval ? start + 10 * spent : std::chrono::steady_clock::time_point{};
}

void TrendWindow::refresh() {
    TrendRecorder& recorder = form_.trendRecorder();
    form_.syncTrend(row_);
    const TimePoint now = Clock::now();
    const std::int64_t nowMs = TrendRecorder::toMs(now);
    const std::int64_t fromMs = nowMs - std::int64_t{spanMinutes_} * 60'000;
    const bool live = form_.trendRowLive(row_);
    if (live) lastLiveMs_ = nowMs;
    status_->setText(live ? kLive : kStopped);
    const QString title = kTitlePrefix + recorder.sourceOf(row_).device;
    if (windowTitle() != title) setWindowTitle(title);

    const std::int64_t wall = recorder.wallMs(0);
    const std::uint64_t version = recorder.version(row_);
    const int columns = plotView_->columns();
    if (drawn_ && version == drawnVersion_ && drawnSpan_ == spanMinutes_ && drawnColumns_ == columns) {
        // Nothing new was recorded: while the row is polled its value holds
        // to the present, so only the lines' ends follow the time.
        plotView_->slideTo(fromMs + wall, nowMs + wall, live);
        return;
    }
    // The lines end where the row was last known: now while it is polled.
    const TrendExtract trend = recorder.extract(row_, TimePoint(std::chrono::milliseconds(fromMs)));
    std::int64_t endMs = lastLiveMs_ >= trend.startMs ? lastLiveMs_ : fromMs;
    if (!trend.samples.empty()) endMs = std::max(endMs, trend.samples.back().timeMs);
    endMs = std::clamp(endMs, fromMs, nowMs);
    // One point group per pixel column the plot has.
    plotView_->setPlot(buildTrendPlot(trend, fromMs, endMs, columns, wall), fromMs + wall, nowMs + wall);
    drawnColumns_ = columns;
    drawn_ = true;
    drawnVersion_ = version;
    drawnSpan_ = spanMinutes_;
    ++redraws_;
}

QString TrendWindow::exportPath(const QString& extension) const {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    const QString device = fileNamePart(form_.trendRecorder().sourceOf(row_).device);
    return QDir(form_.dataDir()).filePath(QStringLiteral("trend_%1_%2.%3").arg(device, stamp, extension));
}

void TrendWindow::showSaved(const QString& path) {
    saved_->setText(QStringLiteral("保存しました: %1").arg(path));
}

QString TrendWindow::exportCsv() {
    // What the line says is about this export: an earlier one's success goes.
    saved_->clear();
    TrendRecorder& recorder = form_.trendRecorder();
    const std::int64_t nowMs = TrendRecorder::toMs(Clock::now());
    const std::int64_t fromMs = nowMs - std::int64_t{spanMinutes_} * 60'000;
    const TrendExtract trend = recorder.extract(row_, TimePoint(std::chrono::milliseconds(fromMs)));
    const QString path = exportPath(QStringLiteral("csv"));
    const QString error =
        morvek::files::writeLinesAtomic(path, trendCsvLines(trend, fromMs, nowMs, recorder.wallMs(0)));
    if (!error.isEmpty()) {
        form_.dialogs().showMessage(QStringLiteral("CSVを保存できませんでした。\n%1").arg(error));
        return {};
    }
    showSaved(path);
    return path;
}

QString TrendWindow::exportPng() {
    saved_->clear();
    refresh();
    const QString path = exportPath(QStringLiteral("png"));
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && plotView_->grab().save(&file, "PNG") && file.commit();
    if (!ok) {
        form_.dialogs().showMessage(QStringLiteral("PNGを保存できませんでした。\n%1").arg(file.errorString()));
        return {};
    }
    showSaved(path);
    return path;
}
