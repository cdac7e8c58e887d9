#pragma once

// The layout of forms.db that the loader reads and make-forms-db writes: table
// forms (id, word, initform_id), and a table meta (key, value) that names the
// source package and the rule that chose the rows. The converter stamps the
// layout's number into "pragma user_version". A file without a stamp (0) was
// made before stamps were written, or by hand, in this same layout.
constexpr int kFormsFormatVersion = 1;
