#pragma once

// Conversions between a driver's buffer half and the engine's 32-bit float
// blocks, and the small block operations of the same unit.

#include <cstdint>

namespace Veltrix {

// Driver to float. The container form shifts each 32-bit value left by
// `shift` (16, 14, 12 or 8) first.
void ConvertInt16ToFloat(const void* src, float* dst, long frames);
void ConvertInt24LSBToFloat(const void* src, float* dst, long frames);
void ConvertInt24MSBToFloat(const void* src, float* dst, long frames);
void ConvertInt32ToFloat(const void* src, float* dst, long frames);
void ConvertInt32ContainerToFloat(const void* src, float* dst, long frames, int shift);
void CopyFloatToFloat(const void* src, float* dst, long frames);

// Float to driver; every sample is clipped to +-0.996552 first.
void ClipFloatToFloat(const float* src, void* dst, long frames);
void ConvertFloatToInt16(const float* src, void* dst, long frames);
void ConvertFloatToInt24LSB(const float* src, void* dst, long frames);
void ConvertFloatToInt24MSB(const float* src, void* dst, long frames);
void ConvertFloatToInt32(const float* src, void* dst, long frames);
void ConvertFloatToInt32Container(const float* src, void* dst, long frames, int shift);

// Reverses the bytes of each sample for widths 2, 3 and 4; other widths change nothing.
void SwapBytes(void* buffer, int width, long count);

// By sample type. Big-endian halves are byte-swapped in place before they are
// read and after they are written. Types without a converter zero the block on
// input and leave the half untouched on output.
void ConvertSampleTypeToFloat(long sampleType, void* half, float* block, long frames);
void ConvertFloatToSampleType(long sampleType, const float* block, void* half, long frames);
// True when the type has converters.
bool HasSampleTypeConverter(long sampleType);

// The type's name, or null for a type that has none.
const char* SampleTypeName(long sampleType);

// Pairs of channels.
void ConvertInt16ToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames);
void ConvertInt24LSBToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames);
void ConvertInt32ToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames);
void ConvertInt32ContainerToFloat2(const void* srcA, const void* srcB, float* dstA, float* dstB, long frames,
                                   int shift);
void ClipFloatToFloat2(const float* srcA, const float* srcB, float* dstA, float* dstB, long frames);
void ConvertFloatToInt16_2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames);
void ConvertFloatToInt24LSB2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames);
void ConvertFloatToInt32_2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames);
void ConvertFloatToInt32Container2(const float* srcA, const float* srcB, void* dstA, void* dstB, long frames,
                                   int shift);

// Mixing and gain. `peak` ends as the largest of its own value and the
// magnitudes of the values written or added.
void AddBlock(const float* src, float* dst, long frames);
void AddBlockWithGain(const float* src, float* dst, long frames, float gain);
void AddBlockWithGains(const float* src, float* dst, long frames, float gainA, float gainB);
void AddBlockWithGainAndPeak(const float* src, float* dst, long frames, float gain, float& peak);
void CopyBlockWithGain(const float* src, float* dst, long frames, float gain);
void CopyBlockWithGainAndPeak(const float* src, float* dst, long frames, float gain, float& peak);
void GainBlock(float* block, long frames, float gain);
void GainBlockWithPeak(float* block, long frames, float gain, float& peak);
void GainBlockAndAdd(float* src, float* dst, long frames, float gain);
void PeakOfBlock(const float* block, long frames, float& peak);

}  // namespace Veltrix
