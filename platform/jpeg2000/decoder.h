#pragma once

#include "platform/jpeg2000/boxes.h"

#include <functional>
#include <memory>

namespace hx::jpeg2000 {

/// Decodes grey or RGB of up to 16 bits. A palette and YCbCr become RGB of 8 bits, signed samples
/// are raised by half their range, and further components are dropped.
///
/// The constructors read the headers, and throw for an image of any other kind.
class Decoder {
public:
    /// For a JP2 file, which must outlive the decoder.
    explicit Decoder(const File& file);
    /// For a bare code stream, which must outlive the decoder and does not know its colour space.
    Decoder(ByteSpan codeStream, ColorSpace colorSpace);
    ~Decoder();

    const ImageFormat& Format() const { return format_; }
    /// All that the code stream has, those that are dropped included.
    int ComponentCount() const;
    /// The colours of a JP2 file's indices, which Format then gives as RGB.
    const std::optional<Palette>& IndexColours() const { return palette_; }

    /// A part of the image in its pixels; the end is exclusive.
    struct Window {
        std::int32_t left = 0;
        std::int32_t top = 0;
        std::int32_t right = 0;
        std::int32_t bottom = 0;
    };

    /// Decodes only this part, which may grow to even edges for the sake of half-size chroma.
    /// Called before the first row is read, it gives the part that Format and ReadRow then mean.
    Window SetWindow(Window window);

    /// Asked between the tiles of a decode, at most every 50 ms; what it throws ends the decode,
    /// and the image cannot be read any more. A code stream of one tile is decoded without a pause.
    void SetCheckpoint(std::function<void()> checkpoint);

    /// The first call decodes the whole image, or its window, and takes four bytes for each of
    /// its samples.
    void ReadRow(std::int32_t row, MutableByteSpan line);

private:
    struct Library;

    void ReadMainHeader();
    void CheckComponents() const;
    void Decode();

    std::unique_ptr<Library> library_;
    ColorSpace colorSpace_{};
    std::optional<Palette> palette_;
    ImageFormat format_;
    enum class State { Fresh, Failed, Decoded } state_ = State::Fresh;
};

} // namespace hx::jpeg2000
