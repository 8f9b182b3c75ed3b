#pragma once
// The controller's raw <-> value conversions as variable handlers. Each handler has the identity
// of its conversion, so installing the same one twice is recognised as "no change".
//   var.SetOnRawToValue(TeskRawToValue<&RawWordDiv100ToDoubleValue>());
//   var.SetOnValueToRaw(TeskValueToRaw<&ValueDoubleMul100ToRawWord>());
#include <type_traits>

#include "Model/Handler.h"
#include "Tesk/TeskConversions.h"
#include "Model/Variables.h"

namespace tesk {

namespace detail {

template <auto Decode>
void TeskDecodeInto(TVariable& variable, TBytes& data) {
    const auto value = Decode(RawIn(data));
    if constexpr (std::is_integral_v<decltype(value)>) variable.SetIntValue(value);
    else variable.SetDoubleValue(value);
}

template <auto Encode, class Arg>
void TeskEncodeFrom(TVariable& variable, TBytes& data) {
    if constexpr (std::is_integral_v<Arg>) Encode(variable.IntValue(), RawOut(data));
    else Encode(variable.DoubleValue(), RawOut(data));
}

template <class R, class A>
A FirstArg(R (*)(A, RawOut));

} // namespace detail

template <auto Decode>
TRawValueConversion TeskRawToValue() {
    return MakeHandler<&detail::TeskDecodeInto<Decode>>();
}

template <auto Encode>
TRawValueConversion TeskValueToRaw() {
    return MakeHandler<&detail::TeskEncodeFrom<Encode, decltype(detail::FirstArg(Encode))>>();
}

} // namespace tesk
