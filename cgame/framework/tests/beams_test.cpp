// Tests of the timed beam records and entity beams.
