// Counts the calls of one glad entry point while the spy lives, forwarding
// each to the real function: GLSpy<&glad_glDrawElements> draws;
// Every engine call goes through GL_CHECKED, which queries glGetError, so a
// spy on glad_glGetError that counts zero proves no OpenGL call was made.
#pragma once

#include <glad/gl.h>

#include <type_traits>

namespace velmora::testing {

template <auto* Slot>
class GLSpy {
    using Fn = std::remove_pointer_t<decltype(Slot)>;

public:
    GLSpy()
    {
        s_Real = *Slot;
        s_Calls = 0;
        *Slot = &Thunk<Fn>::call;
    }
    ~GLSpy() { *Slot = s_Real; }
    GLSpy(const GLSpy&) = delete;
    GLSpy& operator=(const GLSpy&) = delete;

    int calls() const { return s_Calls; }

private:
    template <typename F>
    struct Thunk;
    template <typename R, typename... A>
    struct Thunk<R (*)(A...)> {
        static R call(A... args)
        {
            ++s_Calls;
            if (s_Real)
                return s_Real(args...);
            return R();
        }
    };

    static inline Fn s_Real = nullptr;
    static inline int s_Calls = 0;
};

} // namespace velmora::testing
