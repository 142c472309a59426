#include "evaluation/evaluator.h"
