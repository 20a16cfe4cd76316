#include "filelist/filelist_wiring.h"

#include "app/main_window.h"

namespace halcyra {

void WireFileList(Form1& form) { (void)form; }

}  // namespace halcyra
