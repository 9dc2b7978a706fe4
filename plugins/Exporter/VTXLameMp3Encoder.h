#pragma once

// The MP3 writer of the export engine: constant bit rate MPEG-1 through
// libmp3lame, plain stereo or mono, with a LAME Info frame. It only writes;
// every other file operation answers 3.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXAudioFile.h"

struct lame_global_struct;

namespace Veltrix {

class CVTXLameMp3Encoder : public IVTXAudioFile {
public:
    CVTXLameMp3Encoder(const std::string& path, double sampleRate, std::int64_t blockSize, std::int64_t channels);
    ~CVTXLameMp3Encoder() override;
    CVTXLameMp3Encoder(const CVTXLameMp3Encoder&) = delete;
    CVTXLameMp3Encoder& operator=(const CVTXLameMp3Encoder&) = delete;

    // The largest rate of the MPEG-1 table not above the request (32 at least).
    // The rate of the MPEG stream written for an input rate: the input rate
    // itself when MPEG has it (MPEG-1 from 32000 Hz, MPEG-2 or 2.5 below),
    // 44100 or 48000 Hz above 48000 Hz, 0 (the library chooses) otherwise.
    static int OutputSampleRate(double inputRate);
    static bool IsMpeg1Rate(int rate);
    void SetBitRate(int kbps);
    int GetBitRate() const { return m_bitRate; }

    // Mode 2 with variant 0 starts a new file; any other mode continues an
    // existing one: its audio is kept, no second Info frame is written and at
    // Close the first Info frame is rewritten for the whole file. Every open
    // sets up its own encoder; 0 when ready.
    int Open(int mode, int modeVariant, bool infoOnly) override;
    // Flushes the encoder, writes the Info frame and closes the file.
    int Close() override;
    // Closes if open, then removes the file. 1 when removing failed.
    int Delete() override;
    // One block of one or two channels, scaled into 16-bit range. 1 refused.
    int Write(CVTXAudioBus<float>& bus) override;
    boost::shared_ptr<CVTXAudioTrackCfg> GetConfig() override { return m_config; }
    double GetSampleRate() override { return m_sampleRate; }
    std::int64_t GetBlockSize() override { return m_blockSize; }
    double GetRemainingTime() override { return 0.0; }
    double GetPositionTime() override { return 0.0; }

    int Rewind() override { return 3; }
    int Rename(const std::string&) override { return 3; }
    int Read(CVTXAudioBus<float>&) override { return 3; }
    void RefreshDuration() override {}
    int MergeConfig(CVTXSerializablePtr) override { return 3; }
    int SetSampleRate(double, bool) override { return 3; }
    int SetBlockSize(std::int64_t) override { return 3; }
    double SeekTo(float) override { return 3; }
    void SeekToEnd() override {}
    void SeekToStart() override {}
    int WriteTags() override { return 3; }
    int ReadTags() override { return 3; }

    // errno of the last failed open or write; 0 when the failure had no system cause.
    int GetSystemError() const { return m_systemError; }
    bool IsOpen() const { return m_file != nullptr; }
    // Whether the path still leads to the open file (a removed folder or a
    // lost mount leaves it writable but out of reach).
    bool IsReachable() const;

    // Test seam: a nonzero code makes every encoder set-up fail with it.
    static void ForceSetupFailure(int code);

    // The first frame's Info tag of an MP3 file (after an ID3v2 tag) rewritten
    // for the frames and bytes the file holds now. False when it has none.
    // extraPadding: samples of silence the appended streams added (their
    // encoder delay and padding), counted into the tag's end padding so that
    // readers give the file's real length.
    static bool RewriteInfoFrame(std::FILE* file, int extraPadding = 0);

private:
    int SetupEncoder(bool withInfoFrame);
    void ReleaseEncoder();
    bool WriteBytes(const unsigned char* data, std::size_t size);

    std::string m_path;
    double m_sampleRate;
    std::int64_t m_blockSize;
    std::int64_t m_channels;
    int m_bitRate = 64;
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::vector<unsigned char> m_output;
    std::FILE* m_file = nullptr;
    lame_global_struct* m_lame = nullptr;
    bool m_written = false;
    // This run continues an existing stream, whose first frame is the Info frame.
    bool m_appending = false;
    int m_systemError = 0;
    boost::shared_ptr<CVTXAudioTrackCfg> m_config;
};

}  // namespace Veltrix
