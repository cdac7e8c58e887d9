-- The empty sentence database that every new database is copied from.
-- Column order matters: the bulk import fills sequences and words by position.
CREATE TABLE books (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  filename TEXT,
  title TEXT,
  filesize INTEGER
);
CREATE TABLE sequences (
  id INTEGER PRIMARY KEY,
  sequence TEXT,
  book_id INTEGER
);
CREATE TABLE words (
  id INTEGER PRIMARY KEY,
  form_id INTEGER,
  initform_id INTEGER,
  sequence_id INTEGER
);
CREATE TABLE unknown_words (
  id INTEGER PRIMARY KEY,
  word TEXT
);
