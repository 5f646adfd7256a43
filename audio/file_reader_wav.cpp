/*
 * Reads PCM sample data from a WAV file and hands it out in whole frames. The constructor parses
 * the header into info_, which the format questions, the conversions between seconds and bytes and
 * the reads all rely on. The file's own position is the only read cursor: get_data advances it,
 * set_position_bytes moves it, and the send calls loop over get_data.
 */
#include "audio/file_reader_wav.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "runtime/file.h"

namespace audio {
namespace {

// Truncates toward zero, saturating where an int32 cannot hold the value.
int32_t truncate_to_int(double value) {
    // Only NaN differs from itself; it and values outside the int32 range must be caught before
    // the cast, which is undefined for them.
    if (!(value == value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace

FileReaderWAV::FileReaderWAV(const std::wstring& path)
    : file_(std::make_unique<os::File>(path, os::File::kRead)) {}

FileReaderWAV::~FileReaderWAV() = default;

bool FileReaderWAV::is_valid() {
    std::lock_guard guard(lock_);
    return valid_;
}

bool FileReaderWAV::is_end() {
    // Held across both queries so position and length belong together; the lock is recursive, so
    // the calls below can take it again.
    std::lock_guard guard(lock_);
    if (!is_valid())
        return true;
    return get_position_bytes() >= get_length_bytes();
}

int32_t FileReaderWAV::get_channels() {
    std::lock_guard guard(lock_);
    return get_info().channels;
}

int32_t FileReaderWAV::get_bits_per_sample() {
    std::lock_guard guard(lock_);
    return get_info().bits_per_sample;
}

int32_t FileReaderWAV::get_samples_per_sec() {
    std::lock_guard guard(lock_);
    return get_info().samples_per_sec;
}

int32_t FileReaderWAV::get_bits_per_sec() {
    std::lock_guard guard(lock_);
    // Widened before the multiplication: 300,000,000 bytes per second would overflow 32 bits and
    // is reported as 2,147,483,647.
    return saturate(static_cast<int64_t>(get_info().avg_bytes_per_sec) * 8);
}

FileReaderWAVPCM::FileReaderWAVPCM(const std::wstring& path) : FileReaderWAV(path) {
    std::lock_guard guard(lock_);
    info_.clear();
    valid_ = info_.read_header(*file_);
    // Drops whatever a failed parse left behind, so the format questions do not answer from half a
    // header.
    if (!valid_)
        info_.clear();
}

FileReaderWAVPCM::~FileReaderWAVPCM() = default;

PCMData FileReaderWAVPCM::get_data(int32_t frames) {
    std::lock_guard guard(lock_);
    if (!valid_)
        return PCMData();
    const int64_t wanted = static_cast<int64_t>(std::max(frames, 0)) * info_.block_align;
    const int64_t remaining =
        static_cast<int64_t>(get_length_bytes()) - static_cast<int64_t>(get_position_bytes());
    // A position beyond the data makes remaining negative, which becomes 0. With 4-byte frames,
    // 1000 wanted frames and 3003 bytes left give 3003 here and 3000 after the cut below.
    int32_t n = static_cast<int32_t>(
        std::clamp<int64_t>(std::min(wanted, remaining), 0, std::numeric_limits<int32_t>::max()));
    // A data chunk that ends inside a frame: the torn frame would shift every later sample of
    // the consumer's stream, so it is left out.
    if (info_.block_align > 0)
        n -= n % info_.block_align;
    liba::SharedBuffer bytes(n);
    // At the end n is 0, so the read is skipped and the block still carries the format; a short
    // read gives up the format too.
    if (n > 0 && file_->read(bytes.writable(), n) != n)
        return PCMData();
    return PCMData(bytes, info_.channels, info_.bits_per_sample, info_.samples_per_sec);
}

int32_t FileReaderWAVPCM::seconds_to_bytes(double seconds) {
    // Truncating to frames before multiplying keeps the result on a frame boundary: 1.00001 s at
    // 44100 Hz with 4-byte frames is 44100 frames, 176400 bytes.
    return saturate(static_cast<int64_t>(truncate_to_int(info_.samples_per_sec * seconds)) *
                    info_.block_align);
}

double FileReaderWAVPCM::bytes_to_seconds(int32_t bytes) {
    if (info_.block_align == 0 || info_.samples_per_sec == 0)
        return 0.0;
    return (static_cast<double>(bytes) / info_.block_align) / info_.samples_per_sec;
}

int32_t FileReaderWAVPCM::get_length_bytes() {
    std::lock_guard guard(lock_);
    return static_cast<int32_t>(info_.data_size);
}

int32_t FileReaderWAVPCM::get_position_bytes() {
    std::lock_guard guard(lock_);
    return saturate(static_cast<int64_t>(file_->tell()) - info_.data_offset);
}

void FileReaderWAVPCM::set_position_bytes(int32_t bytes) {
    std::lock_guard guard(lock_);
    if (info_.block_align == 0)
        return;
    // Integer division drops a partial frame, so 4099 becomes 4096 with 4-byte frames; reading
    // from inside a frame would mix up the bytes of samples.
    int64_t n = bytes / info_.block_align * info_.block_align;
    n = std::clamp<int64_t>(n, 0, file_->get_size());
    file_->seek(static_cast<uint32_t>(
        std::min<int64_t>(info_.data_offset + n, std::numeric_limits<uint32_t>::max())));
}

bool FileReaderWAVPCM::send_seconds(double seconds) {
    return send_bytes(
        saturate(static_cast<int64_t>(truncate_to_int(info_.samples_per_sec * seconds)) *
                 info_.block_align));
}

bool FileReaderWAVPCM::send_bytes(int32_t bytes) {
    if (!is_valid() || info_.block_align == 0)
        return false;
    // Less than one frame, zero or a negative amount sends nothing and returns true. 12000 frames
    // go out as 5000, 5000 and 2000.
    int32_t frames = bytes / info_.block_align;
    while (frames > 0) {
        PCMData block = get_data(std::min(frames, 5000));
        if (block.empty())
            return false;
        // Runs without the reader's lock: send_data takes the consumer's lock, and a pull takes
        // that one first and the reader's second, so holding both here in the opposite order could
        // deadlock.
        send_data(block);
        frames -= block.frame_count();
    }
    return true;
}

}  // namespace audio
