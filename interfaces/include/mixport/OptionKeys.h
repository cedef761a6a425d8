#pragma once

// The option texts of a request's option map, as the engine and the model
// libraries look them up through IConversionDescription::option.
namespace OptionKeys {
inline constexpr char OutputChannelEQDefault[] = "Set Output Channel EQ and Dynamics to default values";
inline constexpr char KX3BAttenuatorTQDigitalGain[] = "Convert between KX3B Attenuator and TQ Digital Gain";
inline constexpr char JN8SAttenuatorTQDigitalGain[] = "Convert between JN8S Attenuator and TQ Digital Gain";
inline constexpr char DV5AttenuatorTQDigitalGain[] = "Convert between DV5 Attenuator and TQ Digital Gain";
inline constexpr char KX3BFxRtnToJN8SStIn[] = "Convert between KX3B FX RTN and JN8S ST IN";
inline constexpr char JN8SStInToKX3BFxRtn[] = "Convert between JN8S ST IN and KX3B FX RTN";
inline constexpr char KX3BMix17To24ToJN8SMatrix[] = "Convert between KX3B Mix17-24 and JN8S Matrix1-8";
inline constexpr char JN8SMatrixToKX3BMix17To24[] = "Convert between JN8S Matrix1-8 and KX3B Mix17-24";
inline constexpr char JN8SMatrixToTQMix17To24[] = "Convert between JN8S Matrix1-8 and TQ Mix17-24";
inline constexpr char TQMix17To24ToJN8SMatrix[] = "Convert between TQ Mix17-24 and JN8S Matrix1-8";
inline constexpr char ToGateLibrary[] = "Convert to Gate Library";
inline constexpr char FromGateLibrary[] = "Convert from Gate Library";
inline constexpr char To8BandPEQLibrary[] = "Convert to 8Band PEQ Library";
inline constexpr char From8BandPEQLibrary[] = "Convert from 8Band PEQ Library";
}  // namespace OptionKeys
