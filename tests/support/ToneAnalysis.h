#pragma once

// The strongest frequency of a stretch of samples, by FFT with a Hann window
// and a parabola through the peak bin, and the sound tools tests make their
// fixtures with.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <string>
#include <vector>

namespace kalxtest {

inline void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    const double pi = 3.14159265358979323846;
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// 0 when the stretch is silent or too short.
inline double PeakFrequency(const float* samples, std::size_t count, double sampleRate)
{
    std::size_t n = 1;
    while (n * 2 <= count && n < (1u << 18))
        n *= 2;
    if (n < 64)
        return 0.0;
    const double pi = 3.14159265358979323846;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i)
        a[i] = samples[i] * (0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(n - 1)));
    Fft(a);
    std::size_t best = 1;
    for (std::size_t i = 1; i < n / 2; ++i)
        if (std::abs(a[i]) > std::abs(a[best]))
            best = i;
    if (std::abs(a[best]) < 1e-9)
        return 0.0;
    const double l = std::log(std::abs(a[best - 1]) + 1e-30);
    const double c = std::log(std::abs(a[best]) + 1e-30);
    const double r = std::log(std::abs(a[best + 1]) + 1e-30);
    const double denominator = l - 2.0 * c + r;
    const double shift = denominator != 0.0 ? 0.5 * (l - r) / denominator : 0.0;
    return (static_cast<double>(best) + shift) * sampleRate / static_cast<double>(n);
}

inline double PeakFrequency(const std::vector<float>& samples, double sampleRate)
{
    return PeakFrequency(samples.data(), samples.size(), sampleRate);
}

inline double Rms(const float* samples, std::size_t count)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return count ? std::sqrt(sum / double(count)) : 0.0;
}

// The level in dBFS of a sine of whole hertz between two times (seconds),
// from its bin in each whole second there: a sine of another whole frequency
// adds nothing to it. -120 when there is no whole second. A shorter window
// (a tenth of a second for sines of whole tens of hertz) keeps the same
// property for the frequencies it holds whole periods of.
inline double ToneLevelDb(const std::vector<float>& samples, double sampleRate, double hz, double from, double to,
                          double window = 1.0)
{
    const double pi = 3.14159265358979323846;
    const std::size_t second = static_cast<std::size_t>(sampleRate * window + 0.5);
    double power = 0.0;
    int seconds = 0;
    for (double at = std::max(0.0, from); at + window <= to; at += window) {
        const std::size_t start = static_cast<std::size_t>(at * sampleRate);
        if (second == 0 || start + second > samples.size())
            break;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < second; ++i) {
            const double phase = 2.0 * pi * hz * static_cast<double>(i) / sampleRate;
            re += samples[start + i] * std::cos(phase);
            im -= samples[start + i] * std::sin(phase);
        }
        const double amplitude = 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(second);
        power += amplitude * amplitude;
        ++seconds;
    }
    return seconds ? 10.0 * std::log10(power / seconds + 1e-12) : -120.0;
}

inline std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a command line quietly; true when it ended with 0.
inline bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A tone file made by sox: `seconds` of a sine at `hz`, amplitude 0.5.
inline bool MakeToneWav(const std::string& sox, const std::string& path, int rate, int channels, double seconds,
                        double hz, int bits = 16)
{
    // No dither: sox seeds it from the clock, and fixtures must be the same on every run.
    return RunQuietly(sox + " -D -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
                      std::to_string(bits) + " " + ShellQuote(path) + " synth " + std::to_string(seconds) +
                      " sine " + std::to_string(hz) + " vol 0.5");
}

// An MP3 made by lame from a WAV, with lame's own options.
inline bool MakeMp3(const std::string& lame, const std::string& wav, const std::string& mp3, const std::string& options)
{
    return RunQuietly(lame + " --quiet " + options + " " + ShellQuote(wav) + " " + ShellQuote(mp3));
}

}  // namespace kalxtest
