/*
 * Records one channel's levels and draws them. AddLevel writes each level as a byte into
 * currentStrip. When the strip is full it is appended to history, foldCount grows by one, peaks is
 * rebuilt by folding history into at most kBufferSize maxima, and the cache file is rewritten when
 * a folder is set. The cache holds the fold count as four little-endian bytes followed by the
 * history, and LoadCache takes it back only when count and length agree. paintEvent draws the
 * latest level as a bar, the current strip in the upper half and the peaks in the lower half.
 * cachePending puts off reading the cache until the next fold.
 */
#include "WaveformWidget.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <sys/stat.h>

#include "VTXPathHelpers.h"

namespace {

// Fixed size: with height 250 the constructor gets (250 - 10) / 4 = 60 samples per strip.
constexpr int kWidth = 44;
constexpr int kHeight = 250;
constexpr int kHeaderSize = 4;

QLinearGradient LevelGradient(int w, int h)
{
    // Runs left to right across the width, so a bar or peak turns from dark green to red as it
    // reaches full scale.
    QLinearGradient gradient(0, h / 2, w, h / 2);
    gradient.setColorAt(0.0, QColor(31, 56, 22));
    gradient.setColorAt(0.4, QColor(75, 180, 54));
    gradient.setColorAt(1.0, QColor(255, 0, 0));
    return gradient;
}

}  // namespace

WaveformWidget::WaveformWidget(QWidget* parent, int channel) : QWidget(parent), channelNumber(channel)
{
    setFixedSize(kWidth, kHeight);
    // Every pixel is painted opaque, so a level need not repaint the strip behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The top 10 px hold the level bar and each sample gets four pixels of the rest; the count is
    // capped at kBufferSize and never falls below 1.
    samplesPerStrip = std::min(kBufferSize, std::max(1, (height() - 10) / 4));
}

QSize WaveformWidget::sizeHint() const
{
    return QSize(100, 500);
}

QString WaveformWidget::CachePath() const
{
    return cacheFolder + QStringLiteral("channel") + QString::number(channelNumber) + QStringLiteral("_cache.dat");
}

int WaveformWidget::BarWidth() const
{
    // The slot written last, or slot 0 before any write, held to the last slot because a frozen
    // strip can leave writePosition standing at n.
    const int last = writePosition > 0 ? std::min(writePosition - 1, samplesPerStrip - 1) : 0;
    // Scaled from the byte: 255 fills the 44 px width, and 128 gives 22 px.
    return static_cast<int>(width() * currentStrip[last] / 255.0);
}

void WaveformWidget::AddLevel(float level)
{
    const int n = samplesPerStrip;
    const int barBefore = BarWidth();
    // The strip is full once writePosition passes its last slot; a frozen strip never folds and
    // keeps overwriting that slot instead.
    if (writePosition > n - 1 && !frozen) {
        // A session's history is never written over by another session's.
        if (cachePending) {
            // LoadCache clears currentStrip through ClearHistory, so the strip being folded is set
            // aside and put back.
            const auto strip = currentStrip;
            LoadCache();
            currentStrip = strip;
        }
        writePosition = 0;
        // Each fold adds samplesPerStrip bytes, keeping history no longer than foldCount *
        // samplesPerStrip, the bound LoadCache checks.
        history.append(reinterpret_cast<const char*>(currentStrip.data()), n);
        std::fill_n(currentStrip.begin(), n, 0);
        ++foldCount;
        RebuildPeaks();
        SaveCache();
    }
    // Meters may report above full scale; out-of-range values must not reach the byte.
    const float held = std::isnan(level) ? 0.0f : std::min(1.0f, std::max(0.0f, level));
    // Truncated to a byte: 0.5 gives 127 and 1.0 gives 255. While frozen the index is held to the
    // last slot.
    currentStrip[std::min(writePosition, n - 1)] = static_cast<std::uint8_t>(held * 255.0f);
    if (!frozen)
        ++writePosition;
    // Painted once the drain that brought the levels is through: the strips
    // of all channels in one pass, not one pass each. A frozen strip shows a
    // new level only in the bar's width; a moving one always moves its line.
    if (!frozen || BarWidth() != barBefore)
        update();
}

void WaveformWidget::RebuildPeaks()
{
    // Zeroed first, so slots past the last peak draw at the left edge.
    peaks.fill(0);
    if (foldCount <= 0)
        return;
    int next = 0;
    int m = -10000;
    for (int j = 0; j < history.size() && next < kBufferSize; ++j) {
        m = std::max(m, static_cast<int>(static_cast<std::uint8_t>(history[j])));
        // A peak is stored at each multiple of foldCount: the first byte alone, then the maximum
        // of the foldCount bytes ending there. With foldCount 2 and bytes 10, 40, 30, 90, 20 the
        // peaks are 10, 40, 90.
        if (j % foldCount == 0) {
            peaks[next++] = static_cast<std::uint8_t>(m);
            m = -10000;
        }
    }
}

void WaveformWidget::ClearHistory()
{
    // Clears the folds and the strip in memory only; the cache file is left as it is.
    history.clear();
    foldCount = 0;
    currentStrip.fill(0);
    peaks.fill(0);
}

void WaveformWidget::SaveCache()
{
    // Without a session folder the file would land in the working folder.
    if (cacheFolder.isEmpty())
        return;
    QByteArray buffer;
    buffer.reserve(kHeaderSize + history.size());
    const auto fold = static_cast<std::uint32_t>(foldCount);
    // The fold count is written as four bytes, lowest first: 258 is written as 2, 1, 0, 0.
    for (int i = 0; i < kHeaderSize; ++i)
        buffer.append(static_cast<char>((fold >> (8 * i)) & 0xff));
    buffer.append(history);
    std::FILE* file = Veltrix::OpenFileUtf8(CachePath().toStdString(), "wb");
    if (!file)
        return;
    std::fwrite(buffer.constData(), 1, static_cast<size_t>(buffer.size()), file);
    std::fclose(file);
}

void WaveformWidget::LoadCache()
{
    // Cleared first, so a cache that fails any check below still counts as read and is not read
    // again at the next fold.
    cachePending = false;
    ClearHistory();
    if (cacheFolder.isEmpty())
        return;
    const std::string path = CachePath().toStdString();
    std::FILE* file = Veltrix::OpenFileUtf8(path, "rb");
    if (!file) {
        // An empty cache, a header with count 0, is written and reopened so the read below finds a
        // valid file.
        ClearHistory();
        SaveCache();
        file = Veltrix::OpenFileUtf8(path, "rb");
        if (!file)
            return;
    }
    std::vector<unsigned char> data;
    long size = -1;
    // Only a plain file has a size to read; a folder opens but reports nonsense.
    struct stat info {};
    const bool plain = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    if (plain && std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // A size too large for the int-sized history is read as zero bytes, which the header check
    // then turns away.
    if (size > std::numeric_limits<std::int32_t>::max())
        size = 0;
    if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
        data.resize(static_cast<size_t>(size));
        // Shrunk to what fread returned, so a short read leaves a short buffer rather than
        // zero-filled bytes.
        data.resize(std::fread(data.data(), 1, data.size(), file));
    }
    std::fclose(file);
    if (size < 0)
        return;

    // A cache this widget did not write is read as empty; the next fold rewrites it.
    if (data.size() < kHeaderSize)
        return;
    const std::int32_t fold = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[0]) |
                                                        (static_cast<std::uint32_t>(data[1]) << 8) |
                                                        (static_cast<std::uint32_t>(data[2]) << 16) |
                                                        (static_cast<std::uint32_t>(data[3]) << 24));
    const size_t historySize = data.size() - kHeaderSize;
    // Bytes without folds, or more bytes than fold * samplesPerStrip, are turned away; with 60
    // samples a count of 3 allows at most 180 bytes.
    if (historySize > 0 && fold <= 0)
        return;
    if (fold > 0 && historySize > static_cast<size_t>(fold) * static_cast<size_t>(samplesPerStrip))
        return;
    // A count no history could have reached; counting on from it would overflow.
    if (fold > std::numeric_limits<std::int32_t>::max() / samplesPerStrip)
        return;
    // A negative count with no history is read as zero.
    foldCount = std::max(0, fold);
    history = QByteArray(reinterpret_cast<const char*>(data.data()) + kHeaderSize, static_cast<int>(historySize));
    RebuildPeaks();
    update();
}

void WaveformWidget::mousePressEvent(QMouseEvent* event)
{
    // Accepted so a press on the display does not pass on to the parent widget.
    event->accept();
}

void WaveformWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    const int n = samplesPerStrip;
    const QLinearGradient gradient = LevelGradient(w, h);
    const QPen darkPen(palette().color(QPalette::Dark));

    painter.setPen(darkPen);
    const QRect bar(0, 0, w, 10);
    painter.setBrush(Qt::black);
    painter.drawRect(bar);
    painter.setBrush(gradient);
    painter.drawRect(QRect(0, 0, BarWidth(), 10));
    if (levelBarOnly)
        return;

    const QRect upper(0, 10, w, h / 2);
    painter.setBrush(Qt::black);
    painter.drawRect(upper);
    // Pixels per sample in whole numbers: 125 / 60 = 2, so the strip uses 120 of the 125 rows.
    const int s = upper.height() / n;

    if (!frozen) {
        QPen pen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(color);
        QPolygon strip;
        // Built from the bottom up: slot i sits i * s above the upper half's bottom, with x offset
        // by 1 to clear the frame.
        strip << QPoint(1, upper.bottom() - 1);
        for (int i = 0; i < n; ++i)
            strip << QPoint(static_cast<int>(w * currentStrip[i] / 255.0 + 1), upper.bottom() - i * s);
        strip << QPoint(1, 10);
        painter.drawPolygon(strip, Qt::OddEvenFill);
    }

    const QRect lower(0, upper.bottom() + 1, w, h / 2);
    painter.setPen(darkPen);
    painter.setBrush(Qt::black);
    painter.drawRect(lower);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    QPolygon peakShape;
    peakShape << QPoint(1, lower.top() + 1);
    for (int i = 0; i < n; ++i)
        peakShape << QPoint(static_cast<int>(w * peaks[n - 1 - i] / 255.0 + 1), lower.top() + i * s);
    peakShape << QPoint(1, lower.bottom() + 1);
    painter.drawPolygon(peakShape);

    QPainterPath line;
    // The write-position marker: at writePosition 0 it sits at y 135, the boundary of the halves,
    // and climbs 2 px per sample to y 15 at 60.
    const int y = h / 2 + 10 - writePosition * s;
    line.moveTo(0, y);
    line.lineTo(w, y);
    painter.strokePath(line, QPen(color, 2));
}
