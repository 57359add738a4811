#pragma once

// What streams need of the host beyond its plain interfaces.

#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/pixel_type.h"

namespace hx::stream {

struct FileLayout;

/// What a stream announces through the item of the image, with itself as the data.
enum StreamEvent : LONG {
    kBeforeFrameIsWritten = 4160,
    kBeforeNextFrameIsRead = 4161,
};

void NotifyImage(const api::Image& image, StreamEvent event, IUnknown* stream);

/// The engine of the host that a stream is connected to, or else of the registered host. Null if
/// there is none, and on any thread but the host's own.
api::Engine FindHostEngine(IUnknown* stream);

/// The same, but E_POINTER in place of null.
api::Engine RequireHostEngine(IUnknown* stream);

/// The image that a stream is a member of, or null.
api::Image AttachedImage(IUnknown* stream);

/// Whether the stream is the `File` member of an image.
bool IsFileOfImage(IUnknown* stream);

/// The type of an image that takes the file's samples in this many channels.
api::PixelType PixelTypeOf(const FileLayout& layout, LONG channels);

/// The type in which a file sees an image: its own, but RGB in place of any other colour space.
api::PixelType FileViewType(const api::Image& image);

/// The type code of a number, an image or a pixel type; hxptNone for anything else.
hxPixelTypeCode ImageTypeCode(const VARIANT& type);

} // namespace hx::stream
