#pragma once
// Event handlers with an identity. std::function cannot be compared, but installing a conversion
// handler must know whether the "same" handler is already in place, so every handler carries an
// id. Handlers compare by code only: the same function, method or lambda expression is the same
// handler whatever object or captures it is bound to, so a UI twin that pairs with its device
// variable keeps its own binding of the same conversion. A std::function has no code to compare:
// it gets a fresh id that travels with its copies.
#include <atomic>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace tesk {

struct THandlerId {
    const void* code = nullptr;   // tag of a function, method or lambda type; null for anonymous callables
    const void* object = nullptr; // object a method is bound to (not part of the comparison)
    uint64_t serial = 0;          // unique per anonymous callable; 0 for code-based ids

    // Same code, or the same anonymous callable.
    bool SameCode(const THandlerId& other) const {
        return code || other.code ? code == other.code : serial == other.serial;
    }
};

namespace detail {
template <auto Fn>
struct CodeTag {
    static constexpr char tag = 0;
};
template <class T>
struct TypeTag {
    static constexpr char tag = 0;
};
inline uint64_t NextHandlerSerial() {
    static std::atomic<uint64_t> counter{0};
    return ++counter;
}
template <class T>
struct IsStdFunction : std::false_type {};
template <class S>
struct IsStdFunction<std::function<S>> : std::true_type {};

// A function pointer is its own code, a lambda or functor its type; a std::function is anonymous.
template <class F>
THandlerId IdOf(const F& fn) {
    if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>)
        return THandlerId{reinterpret_cast<const void*>(fn), nullptr, 0};
    else if constexpr (IsStdFunction<F>::value)
        return THandlerId{nullptr, nullptr, NextHandlerSerial()};
    else
        return THandlerId{&TypeTag<F>::tag, nullptr, 0};
}
} // namespace detail

template <class Sig>
class THandler;

template <class R, class... A>
class THandler<R(A...)> {
public:
    THandler() = default;
    THandler(std::nullptr_t) {}
    // Any callable; its identity is its code (see above).
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, THandler> &&
                                       !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                       std::is_invocable_r_v<R, F&, A...>>>
    THandler(F&& fn) : id_(detail::IdOf<std::decay_t<F>>(fn)) {
        fn_ = std::forward<F>(fn);
    }
    // A callable with an explicit identity.
    THandler(std::function<R(A...)> fn, THandlerId id) : fn_(std::move(fn)), id_(id) {}

    explicit operator bool() const { return static_cast<bool>(fn_); }
    const THandlerId& Id() const { return id_; }
    // True when both are unassigned or both carry the same code.
    bool SameCode(const THandler& other) const {
        return static_cast<bool>(fn_) == static_cast<bool>(other.fn_) && (!fn_ || id_.SameCode(other.id_));
    }
    R operator()(A... args) const { return fn_(std::forward<A>(args)...); }

private:
    std::function<R(A...)> fn_;
    THandlerId id_{};
};

// A plain (or static member) function as a handler; its identity is the function itself.
template <auto Fn>
struct TFunctionHandler {
    template <class R, class... A>
    operator THandler<R(A...)>() const {
        return THandler<R(A...)>([](A... args) -> R { return Fn(std::forward<A>(args)...); },
                                 THandlerId{&detail::CodeTag<Fn>::tag, nullptr, 0});
    }
};
template <auto Fn>
TFunctionHandler<Fn> MakeHandler() {
    return {};
}

// A method bound to an object; its code is the method, whatever the object.
template <auto Method, class C>
struct TMethodHandler {
    C* object;
    template <class R, class... A>
    operator THandler<R(A...)>() const {
        C* obj = object;
        return THandler<R(A...)>([obj](A... args) -> R { return (obj->*Method)(std::forward<A>(args)...); },
                                 THandlerId{&detail::CodeTag<Method>::tag, obj, 0});
    }
};
template <auto Method, class C>
TMethodHandler<Method, C> BindHandler(C* object) {
    return {object};
}

} // namespace tesk
