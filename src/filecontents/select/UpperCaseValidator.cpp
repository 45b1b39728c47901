/*
 * Turns a field's text into capitals in place and accepts all input.
 */
#include "filecontents/select/UpperCaseValidator.h"

QValidator::State UpperCaseValidator::validate(QString& input, int&) const {
    input = input.toUpper();
    return Acceptable;
}
