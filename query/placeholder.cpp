// The query screen and the extract viewer are added to zolb_query.
