// Vertex and index buffers (buffer objects, or client memory where the GL
// has none) and vertex declarations with their client arrays.
#include <GL/glew.h>

#include <cstring>

#include "engine/cpp/video/gl_video/gl_video_display.h"
#include "tlib0/cpp/exception.h"
#include "tlib0/cpp/log.h"
#include "tlib0/cpp/util.h"

namespace tovak::engine::video::gl_video {

// Maps a 1-based element type to component count, GL type and normalisation by row: type 3 reads
// row 2, three floats, not normalised. A type outside 1..15 gives zeros throughout.
void getGLVertexElementType(int32_t type, int& components, int& glType, bool& normalized) {
    struct Row {
        int components;
        int glType;
        bool normalized;
    };
    static const Row ROWS[] = {
        {1, GL_FLOAT, false},         {2, GL_FLOAT, false},         {3, GL_FLOAT, false},
        {4, GL_FLOAT, false},         {4, GL_UNSIGNED_BYTE, true},  {4, GL_UNSIGNED_BYTE, false},
        {2, GL_SHORT, false},         {4, GL_SHORT, false},         {4, GL_UNSIGNED_BYTE, true},
        {2, GL_SHORT, true},          {4, GL_SHORT, true},          {2, GL_UNSIGNED_SHORT, true},
        {4, GL_UNSIGNED_SHORT, true}, {2, 0, false},                {4, 0, false},
    };
    if (type < 1 || type > int32_t(TE_ARRAY_COUNT(ROWS))) {
        components = 0;
        glType = 0;
        normalized = false;
        return;
    }
    const Row& row = ROWS[type - 1];
    components = row.components;
    glType = row.glType;
    normalized = row.normalized;
}

// Gives each element a fixed-function slot: 0 position, 2 normal, 3 and 4 the two colours, 8 to 15
// the eight texture coordinates. An element whose usage index is beyond its range takes the next
// number from a counter starting at 8: a position with usage index 1 gets 8, the next such element
// 9.
GLVertexDeclaration makeGLVertexDeclaration(const VertexElementList& elements) {
    GLVertexDeclaration out;
    uint16_t counter = 8;
    for (const VertexElement& e : elements) {
        GLVertexElement g;
        g.stream = e.stream;
        g.offset = e.offset;
        g.type = e.type;
        g.usage = e.usage;
        g.usageIndex = e.usageIndex;
        getGLVertexElementType(e.type, g.components, g.glType, g.normalized);
        bool known = true;
        switch (e.usage) {
        case VertexElementUsage::POSITION:
            known = e.usageIndex == 0;
            g.slot = 0;
            break;
        case VertexElementUsage::NORMAL:
            known = e.usageIndex == 0;
            g.slot = 2;
            break;
        case VertexElementUsage::COLOR:
            known = e.usageIndex <= 1;
            g.slot = uint16_t(3 + e.usageIndex);
            break;
        case VertexElementUsage::TEXCOORD:
            known = e.usageIndex <= 7;
            g.slot = uint16_t(8 + e.usageIndex);
            break;
        default:
            // No slot: the element stays in the declaration but reaches no
            // array (see the client-array functions).
            g.slot = 0xffff;
            out.push_back(g);
            continue;
        }
        if (!known) {
            g.slot = counter++;
        }
        out.push_back(g);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Buffers

GLVideoDisplay::ClientBuffer& GLVideoDisplay::findBuffer(std::map<Handle, ClientBuffer>& buffers, Handle handle) {
    auto it = buffers.find(handle);
    if (it == buffers.end()) {
        throw InvalidArgumentException(formatString("unknown buffer handle %u", handle));
    }
    return it->second;
}

// Zero and negative sizes are refused with separate messages. With buffer objects the handle is
// the GL name; otherwise it is the next value of the counter passed in, which is advanced.
Handle GLVideoDisplay::createBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle& next, int size) {
    if (size == 0) {
        throw InvalidArgumentException("size is 0");
    }
    if (size < 0) {
        throw InvalidArgumentException(formatString("size is %d", size));
    }
    if (mHasVertexBufferObjects) {
        GLuint name = 0;
        glGenBuffersARB(1, &name);
        checkError();
        glBindBufferARB(target, name);
        checkError();
        glBufferDataARB(target, size, nullptr, GL_STATIC_DRAW_ARB);
        try {
            // On an allocation error the new name is deleted before rethrowing, so no GL buffer is
            // left without a handle.
            checkError();
        } catch (...) {
            glDeleteBuffersARB(1, &name);
            throw;
        }
        ++mBufferObjectCount;
        // A zeroed copy of the same size is kept per buffer object, so its contents can be read on
        // the CPU side.
        mBufferCopies[name].bytes.assign(size_t(size), 0);
        return name;
    }
    ClientBuffer buffer;
    buffer.size = size;
    // Client memory starts zeroed, like the copy kept for a buffer object.
    buffer.memory = new uint8_t[size_t(size)]();
    Handle handle = next++;
    buffers[handle] = buffer;
    return handle;
}

void GLVideoDisplay::destroyBuffer(std::map<Handle, ClientBuffer>& buffers, Handle handle) {
    if (mHasVertexBufferObjects) {
        GLuint name = handle;
        // The copy goes with the buffer object; the counter drops even if the GL call then reports
        // an error.
        mBufferCopies.erase(handle);
        glDeleteBuffersARB(1, &name);
        --mBufferObjectCount;
        checkError();
        return;
    }
    // An unknown client handle is ignored here, unlike in the other buffer calls, which throw.
    auto it = buffers.find(handle);
    if (it != buffers.end()) {
        delete[] it->second.memory;
        buffers.erase(it);
    }
}

int GLVideoDisplay::getBufferSize(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle) {
    // Buffer objects report the size GL holds; client buffers the size recorded at creation, an
    // unknown handle throwing.
    if (mHasVertexBufferObjects) {
        glBindBufferARB(target, handle);
        GLint size = 0;
        glGetBufferParameterivARB(target, GL_BUFFER_SIZE_ARB, &size);
        checkError();
        return size;
    }
    return findBuffer(buffers, handle).size;
}

void GLVideoDisplay::writeBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle, int offset,
                                 int size, const void* data) {
    if (mHasVertexBufferObjects) {
        glBindBufferARB(target, handle);
        glBufferSubDataARB(target, offset, size, data);
        checkError();
        auto copy = mBufferCopies.find(handle);
        if (copy != mBufferCopies.end()) {
            std::vector<uint8_t>& bytes = copy->second.bytes;
            // The copy is updated only when the range fits inside it; a range that does not fit
            // leaves the copy as it was after GL has taken the write.
            if (offset >= 0 && size > 0 && int64_t(offset) + int64_t(size) <= int64_t(bytes.size())) {
                std::memcpy(bytes.data() + offset, data, size_t(size));
            }
        }
        return;
    }
    ClientBuffer& buffer = findBuffer(buffers, handle);
    // Compared in 64 bits, and negative ranges refused, so that no sum can
    // wrap into the block.
    if (offset < 0 || size < 0 || int64_t(offset) + int64_t(size) > int64_t(buffer.size)) {
        throw ArrayIndexOutOfBoundsException();
    }
    if (size > 0) {
        std::memcpy(buffer.memory + offset, data, size_t(size));
    }
}

void* GLVideoDisplay::lockBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle) {
    if (mHasVertexBufferObjects) {
        glBindBufferARB(target, handle);
        // The mapping is read-write, so the copy can no longer be relied on until the unlock reads
        // it back.
        void* p = glMapBufferARB(target, GL_READ_WRITE_ARB);
        checkError();
        // Written through the mapping: read back at the unlock.
        auto copy = mBufferCopies.find(handle);
        if (copy != mBufferCopies.end()) {
            copy->second.known = false;
        }
        return p;
    }
    // Client memory is returned directly; a lock only checks the handle.
    return findBuffer(buffers, handle).memory;
}

void GLVideoDisplay::unlockBuffer(uint32_t target, std::map<Handle, ClientBuffer>& buffers, Handle handle) {
    if (mHasVertexBufferObjects) {
        glBindBufferARB(target, handle);
        glUnmapBufferARB(target);
        checkError();
        auto copy = mBufferCopies.find(handle);
        if (copy != mBufferCopies.end() && !copy->second.known) {
            std::vector<uint8_t>& bytes = copy->second.bytes;
            // The whole buffer is read back, and the copy counts as known again only if GL
            // reported no error.
            glGetBufferSubDataARB(target, 0, GLsizeiptrARB(bytes.size()), bytes.data());
            copy->second.known = glGetError() == GL_NO_ERROR;
        }
        return;
    }
    // Called only for its check: an unknown client handle throws.
    findBuffer(buffers, handle);
}

Handle GLVideoDisplay::gd_createVertexBuffer(int size) {
    return createBuffer(GL_ARRAY_BUFFER_ARB, mVertexBuffers, mNextVertexBuffer, size);
}
void GLVideoDisplay::gd_destroyVertexBuffer(Handle handle) { destroyBuffer(mVertexBuffers, handle); }
int GLVideoDisplay::gd_getVertexBufferSize(Handle handle) {
    return getBufferSize(GL_ARRAY_BUFFER_ARB, mVertexBuffers, handle);
}
void GLVideoDisplay::gd_writeVertexBuffer(Handle handle, int offset, int size, const void* data) {
    writeBuffer(GL_ARRAY_BUFFER_ARB, mVertexBuffers, handle, offset, size, data);
}
void* GLVideoDisplay::gd_lockVertexBuffer(Handle handle) {
    return lockBuffer(GL_ARRAY_BUFFER_ARB, mVertexBuffers, handle);
}
void GLVideoDisplay::gd_unlockVertexBuffer(Handle handle) {
    unlockBuffer(GL_ARRAY_BUFFER_ARB, mVertexBuffers, handle);
}

Handle GLVideoDisplay::gd_createIndexBuffer(int size) {
    return createBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, mIndexBuffers, mNextIndexBuffer, size);
}
void GLVideoDisplay::gd_destroyIndexBuffer(Handle handle) { destroyBuffer(mIndexBuffers, handle); }
int GLVideoDisplay::gd_getIndexBufferSize(Handle handle) {
    return getBufferSize(GL_ELEMENT_ARRAY_BUFFER_ARB, mIndexBuffers, handle);
}
void GLVideoDisplay::gd_writeIndexBuffer(Handle handle, int offset, int size, const void* data) {
    writeBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, mIndexBuffers, handle, offset, size, data);
}
void* GLVideoDisplay::gd_lockIndexBuffer(Handle handle) {
    return lockBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, mIndexBuffers, handle);
}
void GLVideoDisplay::gd_unlockIndexBuffer(Handle handle) {
    unlockBuffer(GL_ELEMENT_ARRAY_BUFFER_ARB, mIndexBuffers, handle);
}

// ---------------------------------------------------------------------------
// Declarations and client arrays

Handle GLVideoDisplay::gd_createVertexDeclaration(const VertexElementList& elements) {
    // Pending draws are flushed and the current declaration's arrays switched off before the list
    // grows, and the current declaration is reset to none.
    flushDraws();
    if (mCurrentDeclaration >= 0) {
        disableClientArrays(mDeclarations[mCurrentDeclaration]);
        mCurrentDeclaration = -1;
    }
    // The handle is the declaration's index in mDeclarations.
    Handle handle = Handle(mDeclarations.size());
    mDeclarations.push_back(makeGLVertexDeclaration(elements));
    return handle;
}

// Declarations are never removed, so every handle stays a valid index.
void GLVideoDisplay::gd_destroyVertexDeclaration(Handle) {}

void GLVideoDisplay::gd_setVertexDeclaration(Handle handle) {
    // Handles at or past the end are refused before anything is flushed.
    if (handle >= mDeclarations.size()) {
        throw InvalidArgumentException(formatString("unknown vertex declaration %u", handle));
    }
    flushDraws();
    if (mCurrentDeclaration >= 0) {
        disableClientArrays(mDeclarations[mCurrentDeclaration]);
        mCurrentDeclaration = -1;
    }
    // Handle 0 means no declaration: the previous arrays are off and none are switched on.
    if (handle == 0) {
        return;
    }
    mCurrentDeclaration = int(handle);
    enableClientArrays(mDeclarations[handle]);
}

namespace {
void clientState(GLenum array, bool on) {
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}
}  // namespace

namespace {
// Texture coordinate slots select their client texture unit first, when the GL has multitexture,
// so each unit's array is switched separately. Other slots, except the one without an array, go to
// generic attribute arrays, and only when the GL provides the entry point.
void switchArrays(const GLVertexDeclaration& declaration, bool multitexture, bool on) {
    for (const GLVertexElement& e : declaration) {
        switch (e.slot) {
        case 0: clientState(GL_VERTEX_ARRAY, on); break;
        case 2: clientState(GL_NORMAL_ARRAY, on); break;
        case 3: clientState(GL_COLOR_ARRAY, on); break;
        case 4: clientState(GL_SECONDARY_COLOR_ARRAY, on); break;
        case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
            if (multitexture) {
                glClientActiveTextureARB(GL_TEXTURE0_ARB + e.slot - 8);
            }
            clientState(GL_TEXTURE_COORD_ARRAY, on);
            break;
        case 0xffff: break;
        default:
            if (on && glEnableVertexAttribArrayARB) {
                glEnableVertexAttribArrayARB(e.slot);
            } else if (!on && glDisableVertexAttribArrayARB) {
                glDisableVertexAttribArrayARB(e.slot);
            }
            break;
        }
    }
}
}  // namespace

void GLVideoDisplay::disableClientArrays(const GLVertexDeclaration& declaration) {
    switchArrays(declaration, mMultitexture, false);
    checkError();
}

void GLVideoDisplay::enableClientArrays(const GLVertexDeclaration& declaration) {
    // The colour array is switched off first, so it stays on only when this declaration has a
    // colour element.
    glDisableClientState(GL_COLOR_ARRAY);
    switchArrays(declaration, mMultitexture, true);
    checkError();
}

void GLVideoDisplay::setClientArrays(const GLVertexDeclaration& declaration, const Handle* streams,
                                     const uint32_t* strides) {
    for (const GLVertexElement& e : declaration) {
        // Elements without a slot, or whose stream lies beyond the stream arrays, get no pointer.
        if (e.slot == 0xffff || e.stream >= MAX_VERTEX_STREAMS) {
            continue;
        }
        Handle handle = streams[e.stream];
        GLsizei stride = GLsizei(strides[e.stream]);
        const void* pointer;
        if (mHasVertexBufferObjects) {
            // An offset into the bound buffer.
            glBindBufferARB(GL_ARRAY_BUFFER_ARB, handle);
            // With a buffer object bound, the pointer passed to GL is the element's byte offset
            // into that buffer.
            pointer = reinterpret_cast<const void*>(uintptr_t(e.offset));
        } else {
            // Without buffer objects the pointer is into client memory; an unknown stream handle
            // throws here.
            pointer = findBuffer(mVertexBuffers, handle).memory + e.offset;
        }
        switch (e.slot) {
        case 0: glVertexPointer(e.components, GLenum(e.glType), stride, pointer); break;
        // The normal pointer takes no component count.
        case 2: glNormalPointer(GLenum(e.glType), stride, pointer); break;
        case 3: glColorPointer(e.components, GLenum(e.glType), stride, pointer); break;
        case 4: glSecondaryColorPointer(e.components, GLenum(e.glType), stride, pointer); break;
        case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
            if (mMultitexture) {
                // The client texture unit is selected before the pointer is set, so each texture
                // coordinate set reaches its own unit.
                glClientActiveTextureARB(GL_TEXTURE0_ARB + e.slot - 8);
            }
            glTexCoordPointer(e.components, GLenum(e.glType), stride, pointer);
            break;
        default:
            // Generic attributes are set only when the GL provides the entry point; otherwise the
            // element gets no pointer.
            if (glVertexAttribPointerARB) {
                glVertexAttribPointerARB(e.slot, e.components, GLenum(e.glType), e.normalized ? GL_TRUE : GL_FALSE,
                                         stride, pointer);
            }
            break;
        }
    }
    checkError();
}

}  // namespace tovak::engine::video::gl_video
