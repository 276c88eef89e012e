#pragma once

#include "res/DialogTemplate.h"

#include <vector>

// The program's dialog templates, each written once as a table of controls.
class CDialogTemplates {
public:
    // The template with the given resource number, or nullptr.
    static const DialogTemplate* Find(int templateId);
    // Every template, in the order of their numbers.
    static const std::vector<DialogTemplate>& All();
};
