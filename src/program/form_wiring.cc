/*
 * Has the file list, conversion and help actions each connect their part of the form.
 */
#include "program/form_wiring.h"

#include "app/main_window.h"
#include "convert/convert_wiring.h"
#include "filelist/filelist_wiring.h"
#include "help/help_wiring.h"

namespace halcyra {

void WireForm1(Form1& form) {
  WireFileList(form);
  WireConversion(form);
  WireHelp(form);
}

}  // namespace halcyra
