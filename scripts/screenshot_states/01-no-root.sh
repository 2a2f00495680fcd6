# No project root: only the red message under the header and bars.
ROOT=""
