// Small helpers for tests that draw through the null display.
#pragma once

#include <cstring>
#include <string>

#include "engine/cpp/video/null/null_display.h"
#include "engine/cpp/video/shader.h"
#include "tlib0/cpp/buffer.h"
#include "tlib0/cpp/io/buffer_streams.h"

namespace vantrel_test {

inline tovak::ref<tovak::io::IStream> bytesStream(const std::string& bytes) {
    tovak::ref<tovak::Buffer> b(new tovak::Buffer(unsigned(bytes.size())));
    if (!bytes.empty()) {
        std::memcpy(b->data, bytes.data(), bytes.size());
    }
    return tovak::ref<tovak::io::IStream>(new tovak::io::BufferInputStream(b));
}

// The first bytes of a TrueType file: enough for the null display's font.
inline tovak::ref<tovak::io::IStream> trueTypeStream() { return bytesStream(std::string("\x00\x01\x00\x00 font", 9)); }

// A shader of one pass per priority, wrapped in a shader instance.
inline tovak::ref<tovak::engine::video::shader::IndirectShader> makeShader(const std::string& name,
                                                                          std::initializer_list<int> passPriorities,
                                                                          int shaderPriority = 0) {
    using namespace tovak::engine::video::shader;
    tovak::ref<RealShader> shader(new RealShader(name));
    shader->priority = shaderPriority;
    for (int p : passPriorities) {
        tovak::ref<Pass> pass(new Pass());
        pass->priority = p;
        tovak::ref<PassRef> passRef(new PassRef(shader.get()));
        passRef->pass = pass;
        passRef->priority = 0;
        shader->passRefs.push_back(passRef);
    }
    return tovak::ref<IndirectShader>(new IndirectShader(shader));
}

}  // namespace vantrel_test
