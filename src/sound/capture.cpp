/*
 * Writes interleaved 16-bit stereo at the loopback rate to a WAV file through libsndfile, with the
 * header updated after every write; the file closes when the object is destroyed.
 */
#include "sound/capture.h"

#include <sndfile.h>

#include "sound/al_backend.h"

namespace brindle::sound {

std::unique_ptr<CaptureFile> CaptureFile::Create(const std::string& path, std::string& error) {
    SF_INFO info{};
    info.samplerate = kLoopbackRate;
    info.channels = kLoopbackChannels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        // With no handle, the null argument asks libsndfile for its last global error.
        error = sf_strerror(nullptr);
        return nullptr;
    }
    sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
    return std::unique_ptr<CaptureFile>(new CaptureFile(f));
}

CaptureFile::~CaptureFile() {
    sf_close(static_cast<SNDFILE*>(file_));
}

void CaptureFile::Write(std::span<const int16_t> frames) {
    // The span holds samples, so dividing by the channel count gives frames, and an odd trailing
    // sample is not written.
    sf_writef_short(static_cast<SNDFILE*>(file_), frames.data(),
                    static_cast<sf_count_t>(frames.size() / kLoopbackChannels));
}

}  // namespace brindle::sound
