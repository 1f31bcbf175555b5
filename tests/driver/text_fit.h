// Whether a text fits a control of a program's own dialog template: the template is
// loaded from the program's file (as data, nothing of it runs), made into a hidden
// dialog, and the text is measured in the control's own font at the control's width,
// as the control would lay it out.
#pragma once

#include <windows.h>

#include <string>

namespace tess::driver {

struct TextFit {
  SIZE control = {};  // the control's client size in pixels
  SIZE needed = {};   // what the text takes: its widest line and its height
};

// False with *why set when the program, its template or the control cannot be had.
bool MeasureTextFit(const std::wstring& program, const std::wstring& template_name, int control,
                    const std::wstring& text, TextFit* fit, std::string* why);

}  // namespace tess::driver
