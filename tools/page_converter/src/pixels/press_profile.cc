#include "pixels/press_profile.h"

// The profile's bytes, put into this program by press_profile_bytes.cc.
extern "C" const unsigned char halcyra_press_profile[];
extern "C" const unsigned char halcyra_press_profile_end[];

namespace halcyra::converter {

ProfileBytes PressProfile() {
  return {halcyra_press_profile,
          static_cast<size_t>(halcyra_press_profile_end - halcyra_press_profile)};
}

}  // namespace halcyra::converter
