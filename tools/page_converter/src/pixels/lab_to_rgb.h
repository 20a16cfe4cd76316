#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace halcyra::converter {

// CIE L*a*b* (D50) samples, 8 or 16 bits as a TIFF stores them, to sRGB
// through lcms2. CIELab keeps a* and b* signed; ICCLab offsets them by half
// the range (16-bit L* then runs to 65280); ITULab spreads L* 0..100, a*
// -85..85 and b* -75..125 over the sample range.
class LabToRgb {
 public:
  LabToRgb(uint16_t photometric, uint16_t bits);
  ~LabToRgb();
  LabToRgb(const LabToRgb&) = delete;
  LabToRgb& operator=(const LabToRgb&) = delete;

  // Converts `pixels` pixels. Contiguous: planes[0] holds `samples` samples a
  // pixel, L*, a*, b* first. Separate: planes[0..2] hold L*, a* and b*.
  void Convert(const uint8_t* const* planes, bool separate, size_t samples, uint8_t* rgb,
               size_t pixels);

 private:
  uint16_t bits_;
  // Stored value to lcms2's 16-bit Lab encoding, per channel.
  std::array<std::vector<uint16_t>, 3> lut_;
  std::vector<uint16_t> lab_;
  void* transform_ = nullptr;  // cmsHTRANSFORM
};

}  // namespace halcyra::converter
