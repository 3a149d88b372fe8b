#pragma once
// Audio capture: the loopback mix written as a 44,100 Hz 16-bit stereo wave file. The header is
// brought up to date after every write, so a run that ends abruptly still leaves a valid file.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace brindle::sound {

class CaptureFile {
  public:
    // Null with a reason when the file cannot be created.
    static std::unique_ptr<CaptureFile> Create(const std::string& path, std::string& error);
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;
    // Interleaved stereo frames.
    void Write(std::span<const int16_t> frames);

  private:
    explicit CaptureFile(void* file) : file_(file) {}
    void* file_;
};

}  // namespace brindle::sound
