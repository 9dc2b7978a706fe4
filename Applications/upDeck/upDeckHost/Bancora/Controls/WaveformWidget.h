#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

// One input channel's level display: the latest level as a bar, the current
// strip of recent levels, and the peaks of everything recorded so far, whose
// history is kept in a cache file in the session folder.
class WaveformWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBufferSize = 300;

    WaveformWidget(QWidget* parent, int channelNumber);

    // Linear level 0..1; outside values are held to it, NaN counts as 0.
    void AddLevel(float level);
    void LoadCache();
    void SaveCache();
    QString CachePath() const;

    QSize sizeHint() const override;

    std::array<std::uint8_t, kBufferSize> currentStrip{};
    std::array<std::uint8_t, kBufferSize> peaks{};
    int writePosition = 0;
    int foldCount = 0;
    QColor color;
    QByteArray history;
    int channelNumber;
    int samplesPerStrip;
    // Set by the owner; ends with a path separator.
    QString cacheFolder;
    // The folder's cache is not read yet: it is read before the next fold writes it.
    bool cachePending = false;
    bool frozen = false;
    bool levelBarOnly = false;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Width in pixels of the latest level's bar.
    int BarWidth() const;
    void RebuildPeaks();
    void ClearHistory();
};
