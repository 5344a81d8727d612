// Reference-data screens are added to zolb_reference.
