#pragma once
// The WAV file reader. FileReaderWAV owns the open file, the validity flag and the lock and
// answers the format questions from its header; FileReaderWAVPCM parses a PCM header at
// construction and serves the sample data as PCMData blocks, by pull (get_data) or push
// (send_bytes). Construction never fails outwardly: a missing or unsupported file, or one whose
// header is cut short, only leaves is_valid() false, and every read then gives empty blocks.
// Sample data cut short is served up to the last whole frame the file holds.
//
// Threads: every operation runs under the reader's recursive lock, so any thread may use it;
// get_data is entered with the pulling consumer's lock held.
#include <memory>
#include <string>

#include "audio/file_reader.h"
#include "audio/pcm_chain.h"
#include "audio/pcm_data.h"
#include "audio/wav_info.h"
#include "runtime/critical_section.h"

namespace os {
class File;
}

namespace audio {

class FileReaderWAV : public FileReader {
public:
    ~FileReaderWAV() override;

    bool is_valid() override;
    bool is_end() override;
    int32_t get_channels() override;
    int32_t get_bits_per_sample() override;
    int32_t get_samples_per_sec() override;
    int32_t get_bits_per_sec() override;
    virtual const WAVInfo& get_info() const = 0;

protected:
    // Opens path (path macros allowed) for reading.
    explicit FileReaderWAV(const std::wstring& path);

    std::unique_ptr<os::File> file_;
    bool valid_ = false;
    liba::CriticalSection lock_;
};

class FileReaderWAVPCM : public Provider<PCMData>, public FileReaderWAV {
public:
    explicit FileReaderWAVPCM(const std::wstring& path);
    // Closes the file; does not disconnect the consumer (the owner does).
    ~FileReaderWAVPCM() override;

    // The next at most frames frames from the current position; a block of length 0 at the end
    // of the data; an empty block with a zero format when not valid or the read fails.
    PCMData get_data(int32_t frames) override;

    int32_t seconds_to_bytes(double seconds) override;
    double bytes_to_seconds(int32_t bytes) override;
    int32_t get_length_bytes() override;
    int32_t get_position_bytes() override;
    // Cut down to whole frames, at least 0, at most the file's size.
    void set_position_bytes(int32_t bytes) override;
    bool send_seconds(double seconds) override;
    bool send_bytes(int32_t bytes) override;
    const WAVInfo& get_info() const override { return info_; }

private:
    WAVInfoPCM info_;
};

}  // namespace audio
