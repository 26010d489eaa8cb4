/*
 * Implements a display that keeps every resource in a RecordingBackEnd and renders nothing. update
 * walks each enabled root into the shared RenderQueue and builds a FrameRecord that replaces the
 * last one only once the whole frame has gone through. Textures, buffers, declarations and fonts
 * are made through the back end and wrapped in the generic resource types. reset must run before
 * roots can be made, since only it registers the class objects that getClassObject returns.
 */
#include "engine/cpp/video/null/null_display.h"

#include <cmath>
#include <cstring>

#include "engine/cpp/video/image_header.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"
#include "tlib0/cpp/profile.h"

namespace tovak::engine::video::null_display {

using namespace generic_display;

NullDisplay::NullDisplay(ref<DisplayConfig> config)
    : mConfig(config), mBackEnd(new RecordingBackEnd()), mQueue(mBackEnd.get()), mShowMode(0), mRecording(ITEMS), mFrameCount(0) {
    if (!mConfig) {
        mConfig = ref<DisplayConfig>(new DisplayConfig());
        mConfig->title = "vantrel";
        mConfig->width = 800;
        mConfig->height = 600;
    }
    mDefaultStates = makeDefaultRenderStateSet();
    mDefaultShader = makeNullFlasher();
    mQueue.setDefaultShader(mDefaultShader);
    mPointer = input::makeScriptedPointer();
}

NullDisplay::~NullDisplay() {}

void NullDisplay::reset() {
    mRoots.clear();
    // Each reset replaces the class objects; all three feed the same queue that update clears and
    // reads.
    mClassObjects[SIMPLE3D_CLASS_OBJECT_ID] = ref<IClassObject>(new GenericSimple3DClassObject(&mQueue));
    mClassObjects[BSP_CLASS_OBJECT_ID] = ref<IClassObject>(new GenericBSPClassObject(&mQueue));
    mClassObjects[STATIC_IMAGE_CLASS_OBJECT_ID] = ref<IClassObject>(new GenericStaticImageClassObject(&mQueue));
    mPointer = input::makeScriptedPointer();
}

void NullDisplay::update() {
    TE_PROFILE_SECTION("NullDisplay::update");
    FrameRecord frame;
    // Built locally and stored only at the end, so a throw leaves the last frame and the frame
    // count as they were.
    frame.number = mFrameCount + 1;
    // A copy: a root may change the list while it is walked.
    VideoRootList roots = mRoots;
    for (const ref<VideoRootEntry>& entry : roots) {
        EntryRecord record;
        record.entry = entry;
        // A null entry, a null root or a disabled root is still recorded, with drawn false and no
        // items.
        if (entry) {
            record.root = entry->root;
        }
        if (record.root && record.root->isEnabled()) {
            // The queue holds one entry's items at a time.
            mQueue.clear();
            GenericVideoRoot* root = dynamic_cast<GenericVideoRoot*>(record.root.get());
            if (!root) {
                throw ClassCastException("GenericVideoRoot");
            }
            geom::matrix identity;
            identity.setIdentity();
            // Discards static images left over from before, so the ones taken after draw belong to
            // this root only.
            mBackEnd->takeStaticImages();
            root->draw(identity);
            record.drawn = true;
            if (mRecording >= ITEMS) {
                // Sorted order is the drawing order; when states are recorded, states[i] belongs
                // to items[i].
                for (uint32_t index : mQueue.getSortedIndices()) {
                    record.items.push_back(mQueue.getItem(index));
                    if (mRecording >= ITEMS_AND_STATES) {
                        record.states.emplace_back();
                        resolveRenderStates(mQueue, mDefaultStates.get(), index, record.states.back());
                    }
                }
            }
            record.images = mBackEnd->takeStaticImages();
        }
        frame.entries.push_back(std::move(record));
    }
    mLastFrame = std::move(frame);
    ++mFrameCount;
}

void NullDisplay::setVideoRoot(ref<IVideoRoot> root) {
    // Only the first root may be set this way; its entry takes the configuration's clear settings.
    if (!mRoots.empty()) {
        throw InvalidStateException("Video roots have already been specified, use setVideoRoots() instead");
    }
    ref<VideoRootEntry> entry(new VideoRootEntry());
    entry->root = root;
    entry->clear = mConfig->clear;
    mRoots.push_back(entry);
}

IClassObject* NullDisplay::getClassObject(const std::string& name) {
    auto it = mClassObjects.find(name);
    if (it == mClassObjects.end()) {
        throw KeyException(formatString("'%s'", name.c_str()));
    }
    return it->second.get();
}

ref<ITexture> NullDisplay::createTexture(ref<Image> image, int mipLevels) {
    if (!image) {
        throw NullPointerException("no image");
    }
    // Only these four formats reach the back end; any other throws before a handle is made.
    switch (image->format) {
    case PixelFormat::RGB:
    case PixelFormat::RGBA:
    case PixelFormat::BGR:
    case PixelFormat::BGRA:
        break;
    default:
        throw UnsupportedOperationException("unsupported image pixelformat");
    }
    Handle h = mBackEnd->gd_createTexture(*image, mipLevels);
    return ref<ITexture>(new GenericTexture(mBackEnd.get(), h, image->mWidth, image->mHeight));
}

ref<ITexture> NullDisplay::loadTexture(ref<io::IStream> stream, int mipLevels) {
    // A null, damaged or unknown stream throws from readImageHeader; no pixels are read, so the
    // texture has only a size and a format.
    ImageHeader header = readImageHeader(stream.get());
    Handle h = mBackEnd->createTexture(header.width, header.height, header.format, mipLevels);
    return ref<ITexture>(new GenericTexture(mBackEnd.get(), h, header.width, header.height));
}

int NullDisplay::fontPixelHeight(int size) {
    // Size 12 gives lround(12 * 96 / 72) = 16; size -20 gives 20; size 0 gives 0, which createFont
    // refuses.
    if (size >= 1) {
        return int(std::lround(size * 96.0 / 72.0));
    }
    return -size;
}

ref<IFont> NullDisplay::createFont(ref<io::IStream> fontFile, int size, bool antialiased, const float* offset) {
    try {
        if (!fontFile) {
            return ref<IFont>();
        }
        ref<Buffer> bytes(new Buffer());
        int32_t n = io::readAll(fontFile.get(), bytes.get(), 65536);
        // The first four bytes must equal one of these tags; a stream shorter than four bytes
        // matches none.
        static const char* const TAGS[] = {"\x00\x01\x00\x00", "true", "OTTO", "ttcf"};
        bool known = false;
        for (const char* tag : TAGS) {
            known = known || (n >= 4 && std::memcmp(bytes->data, tag, 4) == 0);
        }
        int pixels = fontPixelHeight(size);
        // The atlas is pixels x 16 texels wide and may not exceed 4096, so the largest height is
        // 256; size 12 gives 16 pixels and a 256 x 256 atlas.
        if (!known || pixels < 1 || pixels > 4096 / NullFont::ATLAS_CELLS) {
            return ref<IFont>();
        }
        uint16_t atlas = uint16_t(pixels * NullFont::ATLAS_CELLS);
        Handle h = mBackEnd->createTexture(atlas, atlas, PixelFormat::RGBA, 0);
        ref<ITexture> texture(new GenericTexture(mBackEnd.get(), h, atlas, atlas));
        ref<IFont> font(new NullFont(texture, pixels));
        FontRecord record;
        record.size = size;
        record.antialiased = antialiased;
        // Without an offset the record keeps (0, 0).
        if (offset) {
            record.offset[0] = offset[0];
            record.offset[1] = offset[1];
        }
        record.font = font;
        mFonts.push_back(record);
        return font;
    } catch (const Exception& e) {
        TE_LOG(INFO)("font not made: %s", e.getMessage().c_str());
        return ref<IFont>();
    }
}

ref<IVertexBuffer> NullDisplay::createVertexBuffer(int size) {
    Handle h = mBackEnd->gd_createVertexBuffer(size);
    return ref<IVertexBuffer>(new GenericVertexBuffer(ref<RenderBackEnd>(mBackEnd.get()), h));
}

ref<IIndexBuffer> NullDisplay::createIndexBuffer(int size) {
    Handle h = mBackEnd->gd_createIndexBuffer(size);
    return ref<IIndexBuffer>(new GenericIndexBuffer(ref<RenderBackEnd>(mBackEnd.get()), h));
}

ref<IVertexDeclaration> NullDisplay::createVertexDeclaration(const VertexElementList& elements) {
    Handle h = mBackEnd->gd_createVertexDeclaration(elements);
    return ref<IVertexDeclaration>(new GenericVertexDeclaration(ref<RenderBackEnd>(mBackEnd.get()), h));
}

std::vector<RenderItem> NullDisplay::getLastFrameItems() const {
    std::vector<RenderItem> out;
    // Entries that were not drawn have no items and add nothing.
    for (const EntryRecord& e : mLastFrame.entries) {
        out.insert(out.end(), e.items.begin(), e.items.end());
    }
    return out;
}

}  // namespace tovak::engine::video::null_display
