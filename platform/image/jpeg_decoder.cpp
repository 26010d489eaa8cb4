// JPEG through libjpeg. libjpeg reports errors by calling error_exit, which
// must not return; it jumps back to the one setjmp below, whose frame holds
// nothing with a destructor. Warnings (corrupt or missing data, which
// libjpeg would otherwise paint grey) are treated as errors.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "platform/image/decoders.h"

namespace platform::image::detail {

namespace {
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr info) {
    ErrorManager* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

void emitMessage(j_common_ptr info, int level) {
    if (level < 0) {
        errorExit(info);
    }
}

struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager error;
    bool created = false;
};

// Called once with the size the header gives; returns the rows' memory, or
// null with the reason in failure.
typedef uint8_t* (*Allocate)(void* context, int width, int height, char* failure);

// False on failure, with the reason in d.error.message.
bool run(Decoder& d, const uint8_t* data, size_t size, Allocate allocate, void* context) {
    d.info.err = jpeg_std_error(&d.error.pub);
    d.error.pub.error_exit = errorExit;
    d.error.pub.emit_message = emitMessage;
    d.error.message[0] = 0;
    if (setjmp(d.error.jump)) {
        return false;
    }
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, data, (unsigned long)size);
    jpeg_read_header(&d.info, TRUE);
    d.info.out_color_space = JCS_RGB;
    uint8_t* pixels = allocate(context, int(d.info.image_width), int(d.info.image_height), d.error.message);
    if (!pixels) {
        return false;
    }
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3 || d.info.output_width != d.info.image_width ||
        d.info.output_height != d.info.image_height) {
        std::snprintf(d.error.message, sizeof d.error.message, "unexpected JPEG output layout");
        return false;
    }
    size_t stride = size_t(d.info.output_width) * 3;
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = pixels + stride * d.info.output_scanline;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

struct Target {
    std::unique_ptr<Image> image;
};

uint8_t* allocateImage(void* context, int width, int height, char* failure) {
    Target* t = static_cast<Target*>(context);
    try {
        checkSize("JPEG picture", width, height, 3);
        t->image = std::make_unique<Image>(width, height, PF_R8G8B8);
    } catch (const std::exception& e) {
        std::snprintf(failure, JMSG_LENGTH_MAX, "%s", e.what());
        return nullptr;
    }
    return t->image->getPixels();
}
}  // namespace

std::unique_ptr<Image> decodeJpeg(const uint8_t* data, size_t size) {
    Decoder d;
    Target target;
    bool ok = run(d, data, size, allocateImage, &target);
    if (d.created) {
        jpeg_destroy_decompress(&d.info);
    }
    if (!ok) {
        throw DecodeError(std::string("invalid JPEG file: ") + d.error.message);
    }
    return std::move(target.image);
}

}  // namespace platform::image::detail
